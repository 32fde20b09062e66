#pragma once
// SpotifyAuth: signs the user in to Spotify (authorization code with PKCE in the browser),
// keeps the account's tokens in memory and in the token store, hands out an access token that
// stays valid for more than a minute (refreshing it, one refresh at a time for all callers),
// and signs out. Main thread only.
#include "platform/CancelToken.h"
#include "platform/SharedOutcome.h"
#include "spotify/SpotifyHTTP.h"
#include "spotify/SpotifyOrigins.h"
#include "spotify/SpotifyPKCE.h"
#include "spotify/SpotifyTokenStore.h"
#include "spotify/SpotifyWebAuthenticating.h"

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

// An access token with this much time left or less is refreshed before use.
inline constexpr std::chrono::seconds kSpotifyExpiryMargin{60};
inline constexpr int kSpotifyVerifierLength = 64;
inline constexpr int kSpotifyStateLength = 16;
inline constexpr auto kSpotifyAuthorizePath = "/authorize";
inline constexpr auto kSpotifyTokenPath = "/api/token";

// The scopes a sign-in asks for, in order.
const QStringList &spotifyScopes();

class SpotifyAuth : public QObject {
    Q_OBJECT
public:
    using RandomString = std::function<QString(int length)>;

    SpotifyAuth(std::shared_ptr<SpotifyHTTP> http, std::shared_ptr<SpotifyTokenStore> store,
                std::shared_ptr<SpotifyWebAuthenticating> webAuth, SpotifyNow now = SpotifyClock::now,
                RandomString random = randomString, QUrl accountsOrigin = SpotifyOrigins().accounts,
                QObject *parent = nullptr);
    // A running refresh is cancelled and its result dropped.
    ~SpotifyAuth() override;

    // Absent until the stored sign-in has been read (see readingStored).
    const std::optional<SpotifyTokens> &tokens() const { return tokens_; }
    // True while the stored sign-in is still being read (the keychain may be slow).
    bool readingStored() const { return readingStored_; }
    // Waits until the stored sign-in has been read.
    QCoro::Task<void> storedRead();
    SpotifyTokenStore &store() const { return *store_; }
    bool isRefreshing() const { return static_cast<bool>(refresh_); }

    // Signs in with the client id (trimmed; empty fails with noClientID before anything
    // opens). Ends a sign-in still waiting for the browser with signInCancelled. On success
    // the new account's tokens are held and stored; a failure leaves everything as it was.
    QCoro::Task<void> signIn(QString clientID);
    // The access token, refreshed first when kSpotifyExpiryMargin or less is left.
    QCoro::Task<QString> accessToken();
    // New tokens from the refresh token: one request for every caller waiting at the time.
    // A refused refresh signs out and fails with signInExpired.
    QCoro::Task<SpotifyTokens> refresh();
    // Ends a sign-in still under way with signInCancelled; the tokens stay as they were.
    void cancelSignIn();
    // Ends a waiting sign-in, cancels a running refresh, forgets and deletes the tokens.
    void signOut();
    // Whether the tokens held were kept for the next launch (false when the token store could
    // not write them).
    bool signInKept() const { return signInKept_; }
    // Keeps the user's id and name with the tokens (nothing while signed out).
    void setUser(const QString &userID, const std::optional<QString> &userName);

    // The token endpoint's request for these pairs.
    SpotifyRequest tokenRequest(const SpotifyQueryItems &pairs) const;
    // The authorize URL of a sign-in.
    QUrl authorizeURL(const QString &clientID, const QString &challenge, const QString &state) const;

Q_SIGNALS:
    // The stored sign-in has been read; tokens() holds it unless a sign-in or sign-out came first.
    void storedTokensRead();

private:
    QCoro::Task<void> readStored();

    struct RefreshFlight {
        SharedOutcome<SpotifyTokens> outcome;
        CancelToken cancel;
    };
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight, SpotifyTokens held);
    // Lets go of the running refresh (cancelling its request when asked); its result is dropped.
    void abandonRefresh(bool cancel);

    std::shared_ptr<SpotifyHTTP> http_;
    std::shared_ptr<SpotifyTokenStore> store_;
    bool signInKept_ = true;
    std::shared_ptr<SpotifyWebAuthenticating> webAuth_;
    SpotifyNow now_;
    RandomString random_;
    QUrl accountsOrigin_;
    std::optional<SpotifyTokens> tokens_;
    bool readingStored_ = true;
    quint64 signInChanges_ = 0; // sign-ins and sign-outs so far
    std::shared_ptr<RefreshFlight> refresh_;
    CancelToken signInCancel_;
};

// Sends a token request and reads the reply into tokens (a code exchange without previous
// tokens, a refresh with them). Fails with network, signInFailed or signInExpired.
QCoro::Task<SpotifyTokens> requestSpotifyTokens(std::shared_ptr<SpotifyHTTP> http, SpotifyNow now,
                                                SpotifyRequest request, QString clientID,
                                                std::optional<SpotifyTokens> previous, CancelToken cancel);

} // namespace tw
