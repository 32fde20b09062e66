#pragma once
// InMemoryTokenStore: keeps the API token in memory only (the fixture launch mode).

#include "ReceiverAPI/APITokenStore.h"

#include <mutex>

namespace tw {

class InMemoryTokenStore : public APITokenStore {
public:
    explicit InMemoryTokenStore(std::optional<QString> token = std::nullopt);

    std::optional<QString> load() override;
    void save(const QString &token) override;

private:
    std::mutex mutex_;
    std::optional<QString> token_;
};

} // namespace tw
