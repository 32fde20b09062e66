/*
 * Answers a client's HTTP requests as an accounts service and a Web API would, from state held in
 * memory. A request passes through handle(), where queued answers come first, then the sign-in,
 * token or API branch. The sign-in stores a code with its challenge, the token exchange takes that
 * code and adds the tokens it issues to two sets, and API calls are admitted by looking up the
 * access token in one of them. Tests steer it by changing those sets, the queues and the resource
 * tables between requests.
 */
#include "tests/fakes/FakeSpotify.h"

#include "tests/fakes/FakeSpotifyCatalogue.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrlQuery>

namespace tw::test {
namespace {

const QString kRedirectURI = QStringLiteral("tonewick://spotify-callback");
// Order matters: authorize() compares the space-joined list as one string, so the same scopes in
// another order are refused.
const QStringList kScopes{QStringLiteral("user-read-playback-state"),   QStringLiteral("user-modify-playback-state"),
                          QStringLiteral("user-read-currently-playing"), QStringLiteral("playlist-read-private"),
                          QStringLiteral("playlist-read-collaborative"), QStringLiteral("playlist-modify-private"),
                          QStringLiteral("playlist-modify-public"),      QStringLiteral("user-library-read"),
                          QStringLiteral("user-library-modify")};

HttpAnswer plain(int status, const QByteArray &text)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = text;
    answer.headers = {{"Content-Type", "text/plain"}};
    return answer;
}

// The texts are pasted into the JSON unescaped, so neither may contain a quote or a backslash.
HttpAnswer oauthError(const QByteArray &error, const QByteArray &description)
{
    return HttpAnswer::json(400, "{\"error\":\"" + error + "\",\"error_description\":\"" + description + "\"}");
}

// A SHA-256 digest has 32 bytes, which base64 turns into 44 characters with one "=" at the end;
// without it 43 remain, the length authorize() demands of a challenge.
QString s256(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// PKCE's limits for a verifier: 43 to 128 characters from the unreserved set. All of them are
// ASCII, so 43 characters are also 43 bytes when s256() hashes them.
bool isVerifier(const QString &text)
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    if (text.size() < 43 || text.size() > 128)
        return false;
    for (const QChar c : text) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

} // namespace

FakeSpotify::FakeSpotify(QString clientID, QObject *parent)
    : QObject(parent),
      server_([this](const HttpRequestRecord &request) { return handle(request); }),
      clientID_(std::move(clientID)),
      resources_(standInCatalogue())
{
}

QList<HttpRequestRecord> FakeSpotify::requestsTo(const QString &path) const
{
    QList<HttpRequestRecord> found;
    for (const HttpRequestRecord &request : requests()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

// Access tokens already issued keep working; a client notices only at its next refresh. Tokens
// issued afterwards are accepted again.
void FakeSpotify::revokeRefreshTokens()
{
    refreshTokens_.clear();
}

// Leaves issued_ alone, so tokensIssued() counts only tokens made here.
void FakeSpotify::knowTokens(const QString &accessToken, const QString &refreshToken)
{
    accessTokens_.insert(accessToken);
    refreshTokens_.insert(refreshToken);
}

void FakeSpotify::expireAccessTokens()
{
    accessTokens_.clear();
}

// Adds to answers still waiting for the path, rather than replacing them.
void FakeSpotify::queueAnswers(const QString &path, QList<HttpAnswer> answers)
{
    queued_[path].append(std::move(answers));
}

HttpAnswer FakeSpotify::apiError(int status, const QString &message, const QString &reason)
{
    QJsonObject inner{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}};
    if (!reason.isEmpty())
        inner.insert(QStringLiteral("reason"), reason);
    return HttpAnswer::json(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), inner}}).toJson(QJsonDocument::Compact));
}

// A null value leaves the header out, while an empty one that is not null still sends it, without
// a value.
HttpAnswer FakeSpotify::rateLimited(const QByteArray &retryAfter)
{
    HttpAnswer answer = apiError(429, QStringLiteral("API rate limit exceeded"));
    if (!retryAfter.isNull())
        answer.headers.append({"Retry-After", retryAfter});
    return answer;
}

// Queued answers win before any check of method or token. One queued for "/api/token" therefore
// issues nothing, uses up no code and does not get tokenDelay_.
HttpAnswer FakeSpotify::handle(const HttpRequestRecord &request)
{
    // A used-up queue stays in the hash as an empty list, and takeFirst() needs an element, hence
    // the second test.
    if (auto it = queued_.find(request.path); it != queued_.end() && !it->isEmpty())
        return it->takeFirst();
    if (request.path == QLatin1String("/authorize"))
        return authorize(request);
    if (request.path == QLatin1String("/api/token"))
        return token(request);
    if (request.path.startsWith(QLatin1String("/v1/")))
        return api(request);
    return plain(404, "not found");
}

HttpAnswer FakeSpotify::authorize(const HttpRequestRecord &request)
{
    // Compared position by position, so the client must send its query items in this order; the
    // challenge and the state follow as items 5 and 6, checked apart because their values differ
    // per sign-in.
    const QList<std::pair<QString, QString>> expectedOrder{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientID_},
        {QStringLiteral("scope"), kScopes.join(QLatin1Char(' '))},
        {QStringLiteral("redirect_uri"), kRedirectURI},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    const auto items = request.queryItems();
    // The count is settled first, as the code below reads items[0] to items[6] without further
    // bounds checks.
    if (request.method != "GET" || items.size() != 7)
        return plain(400, "INVALID_REQUEST: seven query items expected");
    for (qsizetype i = 0; i < expectedOrder.size(); ++i) {
        if (items[i] != expectedOrder[i])
            return plain(400, "INVALID_REQUEST: " + items[i].first.toUtf8());
    }
    const QString challenge = items[5].second;
    const QString state = items[6].second;
    if (items[5].first != QLatin1String("code_challenge") || challenge.size() != 43
        || items[6].first != QLatin1String("state") || state.isEmpty())
        return plain(400, "INVALID_REQUEST: code_challenge or state");

    QUrlQuery back;
    if (!denial_.isEmpty()) {
        // Taking the denial also clears it, so the sign-in after this one succeeds again.
        back.addQueryItem(QStringLiteral("error"), std::exchange(denial_, QString()));
    } else {
        // The first sign-in gets "code-1"; once that is exchanged, codes_ is empty and issued_ is
        // 1, so the next gets "code-2".
        const QString code = QStringLiteral("code-%1").arg(codes_.size() + issued_ + 1);
        codes_.insert(code, {challenge, clientID_, kRedirectURI});
        back.addQueryItem(QStringLiteral("code"), code);
    }
    // Sent back with a denial as well, so the client can match either outcome to its own request.
    back.addQueryItem(QStringLiteral("state"), state);
    QUrl location(kRedirectURI);
    location.setQuery(back);
    HttpAnswer answer = plain(302, "redirecting");
    answer.headers.append({"Location", location.toEncoded()});
    return answer;
}

HttpAnswer FakeSpotify::token(const HttpRequestRecord &request)
{
    // Wrapped in a lambda so that each early return, errors included, still passes the line that
    // sets the delay.
    HttpAnswer answer = [&] {
        if (request.method != "POST"
            || !request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
            return oauthError("invalid_request", "form POST expected");
        const QString grant = request.formValue(QStringLiteral("grant_type"));
        if (request.formValue(QStringLiteral("client_id")) != clientID_)
            return oauthError("invalid_client", "Invalid client");
        if (grant == QLatin1String("authorization_code")) {
            const QString code = request.formValue(QStringLiteral("code"));
            if (!codes_.contains(code))
                return oauthError("invalid_grant", "Invalid authorization code");
            // The code is removed before the redirect URI and verifier are checked, so a failed
            // exchange uses it up too and a retry gets "invalid_grant".
            const PendingCode pending = codes_.take(code);
            if (request.formValue(QStringLiteral("redirect_uri")) != pending.redirectURI)
                return oauthError("invalid_grant", "Invalid redirect URI");
            const QString verifier = request.formValue(QStringLiteral("code_verifier"));
            if (!isVerifier(verifier) || s256(verifier) != pending.challenge)
                return oauthError("invalid_grant", "code_verifier was incorrect");
            return issueTokens(true, kScopes.join(QLatin1Char(' ')));
        }
        if (grant == QLatin1String("refresh_token")) {
            if (!refreshTokens_.contains(request.formValue(QStringLiteral("refresh_token"))))
                return oauthError("invalid_grant", "Refresh token revoked");
            // Without rotation the reply has no refresh token and the client must keep the one it
            // has. With rotation a new one is added, and the one just sent stays accepted until
            // revokeRefreshTokens().
            return issueTokens(rotateRefreshTokens_, QString());
        }
        return oauthError("unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
    }();
    answer.delay = tokenDelay_;
    return answer;
}

// Both tokens of one reply share a number: the third issue gives "access-3" and, if asked for,
// "refresh-3". Numbers without a refresh token are skipped in that series.
HttpAnswer FakeSpotify::issueTokens(bool withRefreshToken, const QString &scope)
{
    ++issued_;
    const QString access = QStringLiteral("access-%1").arg(issued_);
    accessTokens_.insert(access);
    // The one-time lifetime is cleared as it is read, so the following token falls back to
    // expiresIn_.
    QJsonObject reply{{QStringLiteral("access_token"), access},
                      {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                      {QStringLiteral("expires_in"), std::exchange(nextExpiresIn_, std::nullopt).value_or(expiresIn_)}};
    if (withRefreshToken) {
        const QString refresh = QStringLiteral("refresh-%1").arg(issued_);
        refreshTokens_.insert(refresh);
        reply.insert(QStringLiteral("refresh_token"), refresh);
    }
    if (!scope.isEmpty())
        reply.insert(QStringLiteral("scope"), scope);
    return HttpAnswer::json(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

HttpAnswer FakeSpotify::api(const HttpRequestRecord &request)
{
    const QByteArray authorization = request.header("Authorization");
    // The token is checked before the path, so an unknown path with a bad token gives 401, not
    // 404. The 7 is the length of "Bearer ".
    if (!authorization.startsWith("Bearer ")
        || !accessTokens_.contains(QString::fromLatin1(authorization.mid(7))))
        return apiError(401, QStringLiteral("The access token expired"));
    if (request.method == "GET") {
        if (auto it = liveResources_.constFind(request.path); it != liveResources_.constEnd())
            return HttpAnswer::json(200, (*it)());
        if (auto it = resources_.constFind(request.path); it != resources_.constEnd())
            return HttpAnswer::json(200, *it);
        // Reached only when neither table has an entry for the player: 204 then stands for nothing
        // playing.
        if (request.path == QLatin1String("/v1/me/player"))
            return HttpAnswer::json(204, {});
        return apiError(404, QStringLiteral("Service not found"));
    }
    // The new playlist's reply is kept under a path of its own in the same table, so setResource()
    // can change it.
    if (request.method == "POST" && request.path == QLatin1String("/v1/me/playlists"))
        return HttpAnswer::json(201, resources_.value(QStringLiteral("/v1/playlists/new")));
    if (request.method == "POST" || request.method == "DELETE") {
        if (request.path.endsWith(QLatin1String("/items")))
            return HttpAnswer::json(200, "{\"snapshot_id\":\"stand-in\"}");
    }
    // Commands are acknowledged but change no state: after a PUT to "/v1/me/player/volume" (204),
    // a GET of the player answers as before. Other writes get an empty 200.
    return HttpAnswer::json(request.method == "PUT" && request.path.startsWith(QLatin1String("/v1/me/player")) ? 204 : 200, {});
}

} // namespace tw::test
