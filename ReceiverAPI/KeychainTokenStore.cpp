/*
 * Loads, saves and removes one token through the keychain functions, turning their Failure into
 * KeychainError so that callers handle a single error type.
 */
#include "ReceiverAPI/KeychainTokenStore.h"

#include "ReceiverAPI/KeychainError.h"
#include "platform/UnicodeText.h"
#include "platform/Keychain.h"

namespace tw {

namespace {
// Marked noreturn because load ends in a catch block that calls this and has no value to return.
[[noreturn]] void rethrow(const keychain::Failure &failure)
{
    throw KeychainError(failure.status(), failure.message());
}
} // namespace

KeychainTokenStore::KeychainTokenStore(QString service, QString account)
    : service_(std::move(service)), account_(std::move(account))
{
}

std::optional<QString> KeychainTokenStore::load()
{
    try {
        const auto data = keychain::find(service_, account_);
        if (!data || !unicode::isValidUtf8(*data))
            return std::nullopt;
        return QString::fromUtf8(*data);
    } catch (const keychain::Failure &failure) {
        rethrow(failure);
    }
}

void KeychainTokenStore::save(const QString &token)
{
    try {
        const QByteArray data = token.toUtf8();
        // update answers false when there is nothing to update, and only then is the item added.
        // The label goes with add alone.
        if (!keychain::update(service_, account_, data))
            keychain::add(service_, account_, label, data);
    } catch (const keychain::Failure &failure) {
        rethrow(failure);
    }
}

void KeychainTokenStore::remove()
{
    try {
        keychain::remove(service_, account_);
    } catch (const keychain::Failure &failure) {
        rethrow(failure);
    }
}

} // namespace tw
