/*
 * Keeps the Spotify tokens in one keychain item and turns keychain failures into a log line plus
 * an empty or false result. The direct methods do the work on the calling thread, while the
 * background ones run those same methods on the keychain's thread. Loading decodes the stored
 * bytes against the clock, and both ways of saving end in write().
 */
#include "spotify/KeychainSpotifyTokenStore.h"

#include "platform/Keychain.h"
#include "platform/KeychainThread.h"
#include "spotify/SpotifyLogging.h"

#include <functional>

namespace tw {

KeychainSpotifyTokenStore::KeychainSpotifyTokenStore(QString service, QString account, SpotifyNow now)
    : service_(std::move(service)), account_(std::move(account)), now_(std::move(now))
{
}

std::optional<SpotifyTokens> KeychainSpotifyTokenStore::load()
{
    try {
        const std::optional<QByteArray> data = keychain::find(service_, account_);
        // No item is the ordinary signed-out state, so it gives no warning, unlike an item that
        // cannot be decoded.
        if (!data)
            return std::nullopt;
        // The clock is called anew for each load, so the expiry is judged against the current
        // time.
        std::optional<SpotifyTokens> tokens = decodeStoredTokens(*data, now_());
        if (!tokens)
            qCWarning(lcSpotify, "The stored Spotify sign-in cannot be read; starting signed out.");
        return tokens;
    } catch (const keychain::Failure &failure) {
        qCWarning(lcSpotify, "Could not read the Spotify sign-in from the keychain: %s",
                  qUtf8Printable(failure.message()));
        return std::nullopt;
    }
}

void KeychainSpotifyTokenStore::save(const SpotifyTokens &tokens)
{
    // The outcome is dropped here; a caller that needs it uses keepInBackground().
    write(tokens);
}

bool KeychainSpotifyTokenStore::write(const SpotifyTokens &tokens)
{
    try {
        const QByteArray data = encodeStoredTokens(tokens);
        // update() returning false means there was no item to change. The label is passed only
        // when the item is added.
        if (!keychain::update(service_, account_, data))
            keychain::add(service_, account_, QString::fromLatin1(kSpotifyKeychainLabel), data);
        return true;
    } catch (const keychain::Failure &failure) {
        qCWarning(lcSpotify, "Could not keep the Spotify sign-in in the keychain: %s",
                  qUtf8Printable(failure.message()));
        return false;
    }
}

void KeychainSpotifyTokenStore::clear()
{
    try {
        keychain::remove(service_, account_);
    } catch (const keychain::Failure &failure) {
        qCWarning(lcSpotify, "Could not remove the Spotify sign-in from the keychain: %s",
                  qUtf8Printable(failure.message()));
    }
}

// The background operations work on a copy of the store: the call may outlive this one.

QCoro::Task<std::optional<SpotifyTokens>> KeychainSpotifyTokenStore::loadInBackground()
{
    KeychainSpotifyTokenStore copy = *this;
    std::function<std::optional<SpotifyTokens>()> read = [copy]() mutable { return copy.load(); };
    // load() catches its own keychain failures, so a Failure caught here comes from the call to
    // the thread, for example when it runs out of time.
    try {
        co_return co_await keychain::keychainCall<std::optional<SpotifyTokens>>(std::move(read));
    } catch (const keychain::Failure &failure) {
        qCWarning(lcSpotify, "Could not read the Spotify sign-in from the keychain: %s",
                  qUtf8Printable(failure.message()));
    }
    co_return std::nullopt;
}

void KeychainSpotifyTokenStore::saveInBackground(const SpotifyTokens &tokens)
{
    // The tokens are captured by value because the caller's reference may be gone when the posted
    // work runs.
    keychain::keychainPost([copy = *this, tokens]() mutable { copy.save(tokens); });
}

QCoro::Task<bool> KeychainSpotifyTokenStore::keepInBackground(SpotifyTokens tokens)
{
    KeychainSpotifyTokenStore copy = *this;
    // This runs write() and not save(), since only write() reports whether the item was stored.
    std::function<bool()> run = [copy, tokens]() mutable { return copy.write(tokens); };
    try {
        co_return co_await keychain::keychainCall<bool>(std::move(run));
    } catch (const keychain::Failure &failure) {
        qCWarning(lcSpotify, "Could not keep the Spotify sign-in in the keychain: %s",
                  qUtf8Printable(failure.message()));
    }
    // Reached only after a caught Failure, so false covers both a failed write and a call that
    // gave no answer.
    co_return false;
}

void KeychainSpotifyTokenStore::clearInBackground()
{
    keychain::keychainPost([copy = *this]() mutable { copy.clear(); });
}

} // namespace tw
