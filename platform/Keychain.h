#pragma once
// Keychain: one secret per service and account on the desktop's Secret Service (libsecret).
// There is no plain-text fallback: without a Secret Service every operation fails. These
// calls block until the service answers: the application makes them only through
// keychainCall (platform/KeychainThread.h), never on the main thread.

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tw::keychain {

// A failure of the Secret Service; `status` is the service's error code (never 0).
class Failure : public std::runtime_error {
public:
    Failure(int status, QString message);
    int status() const { return status_; }
    const QString &message() const { return message_; }

private:
    int status_;
    QString message_;
};

// A way to stop the operations of one thread early (a bound that ran out). Operations run
// inside a Scope of a cancelled Cancellation fail at once.
class Cancellation {
public:
    Cancellation();
    ~Cancellation();
    Cancellation(const Cancellation &) = delete;
    Cancellation &operator=(const Cancellation &) = delete;

    // From any thread.
    void cancel();

    // While a Scope lives, the operations of its thread use this cancellation.
    class Scope {
    public:
        explicit Scope(const Cancellation &cancellation);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        void *previous_;
    };

private:
    void *cancellable_; // GCancellable
};

// The secret of the item with these attributes; absent when there is no such item.
std::optional<QByteArray> find(const QString &service, const QString &account);

// Replaces the secret of the existing item; returns false (and changes nothing) when there
// is no such item. The item's label stays as it was.
bool update(const QString &service, const QString &account, const QByteArray &secret);

// Creates the item in the default collection with this label.
void add(const QString &service, const QString &account, const QString &label, const QByteArray &secret);

// Removes the item; returns false when there was none.
bool remove(const QString &service, const QString &account);

} // namespace tw::keychain
