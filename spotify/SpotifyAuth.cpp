/*
 * Runs the Spotify sign-in as coroutines around one set of tokens in memory. The constructor
 * starts reading the token store; accessToken waits for that read, then returns the held token or
 * goes through refresh, whose request runs detached so that several callers can share its outcome.
 * An await may resume after the object is gone or the account has changed, so code that writes
 * members afterwards first checks a QPointer together with a cancel token, signInChanges_ or the
 * identity of refresh_. Sign-in, sign-out and a finished refresh replace tokens_ and pass the
 * change on to the store.
 */
#include "spotify/SpotifyAuth.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/SignalWait.h"
#include "platform/UnicodeText.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyLogging.h"
#include "spotify/SpotifyURLEscaping.h"
#include "spotify/SystemSpotifyWebAuth.h"

#include <QPointer>


namespace tw {
namespace {

SpotifyQueryItems refreshPairs(const SpotifyTokens &held)
{
    return {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("refresh_token"), held.refreshToken},
            {QStringLiteral("client_id"), held.clientID}};
}

bool isSignInExpired(const std::exception_ptr &failure)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by type. It
    // must not be null; runRefresh asks only when the outcome holds no value.
    try {
        std::rethrow_exception(failure);
    } catch (const SpotifyError &error) {
        return error.kind() == SpotifyError::Kind::signInExpired;
    } catch (...) {
        return false;
    }
}

// The verifier and the state of one sign-in.
std::pair<QString, QString> signInSecrets(const SpotifyAuth::RandomString &random)
{
    try {
        QString verifier = random(kSpotifyVerifierLength);
        QString state = random(kSpotifyStateLength);
        return {std::move(verifier), std::move(state)};
    } catch (const std::exception &error) {
        // A failing generator becomes a SpotifyError here, so signIn reports it like its other
        // failures, and before the browser opens.
        throw SpotifyError::signInFailed(QStringLiteral("no secure random numbers (") + QString::fromUtf8(error.what())
                                         + QLatin1Char(')'));
    }
}

} // namespace

const QStringList &spotifyScopes()
{
    static const QStringList scopes{
        QStringLiteral("user-read-playback-state"),   QStringLiteral("user-modify-playback-state"),
        QStringLiteral("user-read-currently-playing"), QStringLiteral("playlist-read-private"),
        QStringLiteral("playlist-read-collaborative"), QStringLiteral("playlist-modify-private"),
        QStringLiteral("playlist-modify-public"),      QStringLiteral("user-library-read"),
        QStringLiteral("user-library-modify")};
    return scopes;
}

// The read starts in the body, once the members are set, because a QCoro task runs at once up to
// its first suspension and readStored uses store_ and signInChanges_ there.
SpotifyAuth::SpotifyAuth(std::shared_ptr<SpotifyHTTP> http, std::shared_ptr<SpotifyTokenStore> store,
                         std::shared_ptr<SpotifyWebAuthenticating> webAuth, SpotifyNow now, RandomString random,
                         QUrl accountsOrigin, QObject *parent)
    : QObject(parent),
      http_(std::move(http)),
      store_(std::move(store)),
      webAuth_(std::move(webAuth)),
      now_(std::move(now)),
      random_(std::move(random)),
      accountsOrigin_(std::move(accountsOrigin))
{
    // A store that answers at once has been read when this returns.
    spawnDetached(readStored(), QStringLiteral("read the stored Spotify sign-in"));
}

QCoro::Task<void> SpotifyAuth::readStored()
{
    QPointer<SpotifyAuth> self(this);
    // The local pointer keeps the store alive for the await even if this object is destroyed
    // meanwhile.
    const std::shared_ptr<SpotifyTokenStore> store = store_;
    // Compared again after the read. With 0 noted here, a sign-out during the read makes the count
    // 1, and the loaded tokens are dropped.
    const quint64 changes = signInChanges_;
    std::optional<SpotifyTokens> stored = co_await store->loadInBackground();
    if (!self)
        co_return;
    // Cleared before the signal goes out, otherwise the loop in storedRead would wait for a second
    // signal that does not come.
    readingStored_ = false;
    // A sign-in or sign-out while the store was read is newer than what it held.
    if (changes == signInChanges_) {
        tokens_ = std::move(stored);
        qCInfo(lcSpotify, "%s", tokens_ ? "A stored Spotify sign-in was found." : "No Spotify sign-in is stored.");
    }
    // Sent even when the loaded tokens were dropped, since waiters need to know that the read is
    // over, not what it found.
    Q_EMIT storedTokensRead();
}

QCoro::Task<void> SpotifyAuth::storedRead()
{
    // The object may be destroyed during the wait, so self is tested before the member; in that
    // case the task simply ends.
    QPointer<SpotifyAuth> self(this);
    while (self && readingStored_)
        co_await nextSignal(this, &SpotifyAuth::storedTokensRead);
}

SpotifyAuth::~SpotifyAuth()
{
    // Both coroutines can outlive the object. When they resume they find their QPointer null and
    // leave the members alone.
    abandonRefresh(true);
    signInCancel_.cancel();
}

QUrl SpotifyAuth::authorizeURL(const QString &clientID, const QString &challenge, const QString &state) const
{
    QUrl url = originURL(accountsOrigin_, QString::fromLatin1(kSpotifyAuthorizePath));
    // The query is already percent-encoded, so StrictMode takes it as it stands, where the
    // tolerant mode would try to repair it. The scopes travel as one value separated by spaces.
    url.setQuery(QString::fromLatin1(encodeSpotifyQuery({{QStringLiteral("response_type"), QStringLiteral("code")},
                               {QStringLiteral("client_id"), clientID},
                               {QStringLiteral("scope"), spotifyScopes().join(QLatin1Char(' '))},
                               {QStringLiteral("redirect_uri"), QString::fromLatin1(kSpotifyRedirectURI)},
                               {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                               {QStringLiteral("code_challenge"), challenge},
                               {QStringLiteral("state"), state}})),
                 QUrl::StrictMode);
    return url;
}

SpotifyRequest SpotifyAuth::tokenRequest(const SpotifyQueryItems &pairs) const
{
    SpotifyRequest request;
    request.url = originURL(accountsOrigin_, QString::fromLatin1(kSpotifyTokenPath));
    request.method = "POST";
    request.headers = {{QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")}};
    request.body = formBody(pairs);
    return request;
}

// Works in three stages, browser, code exchange and save, and checks after each that the object
// lives and the sign-in was not cancelled. tokens_ is not touched until the exchange has
// succeeded, so an earlier failure keeps the old account.
QCoro::Task<void> SpotifyAuth::signIn(QString clientID)
{
    const QString id = unicode::trimmedWhiteSpaceAndNewlines(clientID);
    if (id.isEmpty())
        throw SpotifyError::noClientID();
    // A sign-in still waiting for the browser ends here.
    signInCancel_.cancel();
    // Each sign-in tests its own token: a later one cancels the member and then replaces it, while
    // this coroutine still sees the cancellation through its local copy.
    const CancelToken cancel;
    signInCancel_ = cancel;
    const std::pair<QString, QString> secrets = signInSecrets(random_);
    const QString verifier = secrets.first;
    const QString state = secrets.second;
    const QUrl url = authorizeURL(id, codeChallenge(verifier), state);

    QPointer<SpotifyAuth> self(this);
    // Copied out of the members because they are used after an await, when the object may no
    // longer exist.
    const std::shared_ptr<SpotifyWebAuthenticating> webAuth = webAuth_;
    const std::shared_ptr<SpotifyHTTP> http = http_;
    const SpotifyNow now = now_;
    const QUrl callback = co_await webAuth->authenticate(url, QString::fromLatin1(kSpotifyCallbackScheme), cancel);
    if (!self || cancel.isCancelled())
        throw SpotifyError::signInCancelled();
    const QString code = authorizationCode(callback, state);
    // The browser saw just the challenge; the verifier it was made from is sent only now, which
    // ties the code to this sign-in.
    const SpotifyRequest exchange = tokenRequest({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                                      {QStringLiteral("code"), code},
                                                      {QStringLiteral("redirect_uri"), QString::fromLatin1(kSpotifyRedirectURI)},
                                                      {QStringLiteral("client_id"), id},
                                                      {QStringLiteral("code_verifier"), verifier}});
    SpotifyTokens tokens;
    try {
        tokens = co_await requestSpotifyTokens(http, now, exchange, id, std::nullopt, cancel);
    } catch (const SpotifyError &) {
        // A cancelled request can surface as some other error, so cancellation is checked first
        // and decides what the caller gets.
        if (!self || cancel.isCancelled())
            throw SpotifyError::signInCancelled();
        throw;
    }
    if (!self || cancel.isCancelled())
        throw SpotifyError::signInCancelled();
    // A refresh still running belongs to the account before: it runs on, and its result is
    // dropped.
    abandonRefresh(false);
    // A store read still running compares this count when it ends, and then leaves the new tokens
    // alone.
    ++signInChanges_;
    tokens_ = tokens;
    // The sign-in waits for the save, so that it can say whether the next launch keeps it.
    const std::shared_ptr<SpotifyTokenStore> store = store_;
    const bool kept = co_await store->keepInBackground(tokens);
    if (!self || cancel.isCancelled())
        throw SpotifyError::signInCancelled();
    // Set only after the check above, because a save that ends late must not overwrite the flag of
    // a newer sign-in.
    signInKept_ = kept;
    qCInfo(lcSpotify, "Signed in to Spotify.");
}

QCoro::Task<QString> SpotifyAuth::accessToken()
{
    if (readingStored_)
        co_await storedRead();
    if (!tokens_)
        throw SpotifyError::notSignedIn();
    // With 61 seconds left the held token is returned; with exactly 60 it is refreshed.
    if (tokens_->expiresAt - now_() > kSpotifyExpiryMargin) {
        // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
        const QString held = tokens_->accessToken;
        co_return held;
    }
    const SpotifyTokens fresh = co_await refresh();
    co_return fresh.accessToken;
}

QCoro::Task<SpotifyTokens> SpotifyAuth::refresh()
{
    // The local pointer keeps the flight alive for this caller after refresh_ is reset or
    // abandoned. A second caller during the request finds refresh_ set and waits for the same
    // outcome.
    std::shared_ptr<RefreshFlight> flight = refresh_;
    if (!flight) {
        if (!tokens_)
            throw SpotifyError::notSignedIn();
        flight = std::make_shared<RefreshFlight>();
        // Must come before the task starts: runRefresh may finish without suspending, and it keeps
        // the new tokens only if refresh_ is already this flight.
        refresh_ = flight;
        spawnDetached(runRefresh(flight, *tokens_), QStringLiteral("refresh the Spotify sign-in"));
    }
    co_return co_await flight->outcome.wait();
}

QCoro::Task<void> SpotifyAuth::runRefresh(std::shared_ptr<RefreshFlight> flight, SpotifyTokens held)
{
    QPointer<SpotifyAuth> self(this);
    const SpotifyRequest request = tokenRequest(refreshPairs(held));
    // outcomeOf turns a thrown error into a value, so the steps below run after a failure too and
    // the waiting callers get an answer.
    Outcome<SpotifyTokens> outcome =
        co_await outcomeOf(requestSpotifyTokens(http_, now_, request, held.clientID, held, flight->cancel));
    // After a sign-out or a newer sign-in the outcome is no longer this account's: it changes
    // nothing here, and only the refresh's own callers get it.
    if (self && refresh_ == flight) {
        // Reset before signOut, which would otherwise find this finished flight and cancel it.
        refresh_.reset();
        if (outcome.value) {
            tokens_ = *outcome.value;
            store_->saveInBackground(*outcome.value);
        } else if (isSignInExpired(outcome.failure)) {
            qCWarning(lcSpotify, "Spotify refused to renew the sign-in; signed out.");
            signOut();
        }
    }
    // Settled last, so that callers woken here find the members already up to date. This part uses
    // no members and therefore also runs when the object is gone.
    if (outcome.value)
        flight->outcome.succeed(std::move(*outcome.value));
    else
        flight->outcome.fail(outcome.failure);
}

void SpotifyAuth::abandonRefresh(bool cancel)
{
    // The move leaves refresh_ empty, so the identity check in runRefresh fails and the next
    // refresh starts a request of its own. Without cancelling, the old request still answers its
    // callers.
    const std::shared_ptr<RefreshFlight> flight = std::move(refresh_);
    if (flight && cancel)
        flight->cancel.cancel();
}

void SpotifyAuth::cancelSignIn()
{
    signInCancel_.cancel();
}

void SpotifyAuth::signOut()
{
    signInCancel_.cancel();
    abandonRefresh(true);
    // Keeps a store read still under way from bringing back the account that is being signed out.
    ++signInChanges_;
    tokens_.reset();
    store_->clearInBackground();
}

void SpotifyAuth::setUser(const QString &userID, const std::optional<QString> &userName)
{
    if (!tokens_)
        return;
    // The count in signInChanges_ stays as it is, because the account is the same.
    tokens_->userID = userID;
    tokens_->userName = userName;
    store_->saveInBackground(*tokens_);
}

} // namespace tw
