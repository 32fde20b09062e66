#pragma once
// KeychainTokenStore: keeps the API token as one item of the desktop's Secret Service,
// found by its service and account attributes.

#include "ReceiverAPI/APITokenStore.h"

#include <QString>

namespace tw {

class KeychainTokenStore : public APITokenStore {
public:
    static inline const QString defaultService = QStringLiteral("com.plomet.Tonewick.api");
    static inline const QString label = QStringLiteral("Tonewick API token");

    KeychainTokenStore(QString service, QString account);

    const QString &service() const { return service_; }
    const QString &account() const { return account_; }

    // Absent when no item exists or its data is not valid UTF-8; throws KeychainError otherwise.
    std::optional<QString> load() override;
    // Updates the item's data, or adds the item (with its label) when none exists.
    void save(const QString &token) override;
    // Removes the item; a missing item is fine.
    void remove();

private:
    QString service_;
    QString account_;
};

} // namespace tw
