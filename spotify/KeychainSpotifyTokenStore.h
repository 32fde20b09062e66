#pragma once
// KeychainSpotifyTokenStore: the tokens as one item of the desktop's Secret Service, found by
// its service and account attributes, holding their compact stored JSON form. Without a
// Secret Service it loads nothing and saves nothing, with one log line each time.
#include "spotify/SpotifyTokenStore.h"

#include <QString>

namespace tw {

inline constexpr auto kSpotifyKeychainService = "com.plomet.Tonewick.spotify";
inline constexpr auto kSpotifyKeychainAccount = "tokens";
// The account of a sign-in made against a stand-in of Spotify's servers (test tooling), so a
// real sign-in is never sent to a stand-in nor overwritten by one.
inline constexpr auto kSpotifyStandInKeychainAccount = "tokens-test";
inline constexpr auto kSpotifyKeychainLabel = "Tonewick Spotify sign-in";

class KeychainSpotifyTokenStore : public SpotifyTokenStore {
public:
    // now: the clock against which a stored expiry is checked for sense.
    KeychainSpotifyTokenStore(QString service, QString account, SpotifyNow now = SpotifyClock::now);

    const QString &service() const { return service_; }
    const QString &account() const { return account_; }

    std::optional<SpotifyTokens> load() override;
    // Updates the item's data, or adds the item with its label when there is none.
    void save(const SpotifyTokens &tokens) override;
    void clear() override;
    // On the keychain's thread (platform/KeychainThread.h); a read that runs out of time
    // gives no tokens.
    QCoro::Task<std::optional<SpotifyTokens>> loadInBackground() override;
    void saveInBackground(const SpotifyTokens &tokens) override;
    void clearInBackground() override;
    // False when the Secret Service did not take the tokens (none running, a refusal, or no
    // answer in time).
    QCoro::Task<bool> keepInBackground(SpotifyTokens tokens) override;

private:
    // save(), telling whether the item was written.
    bool write(const SpotifyTokens &tokens);

    QString service_;
    QString account_;
    SpotifyNow now_;
};

} // namespace tw
