// The token endpoint's replies: tokens on success, the refusal's reason otherwise.
#include "spotify/SpotifyAuth.h"

#include "spotify/SpotifyError.h"
#include "spotify/SpotifyJsonNumber.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tw {
namespace {

// The token endpoint's reply; other keys (such as the token type) are ignored.
struct TokenResponse {
    QString accessToken;
    std::optional<QString> refreshToken;
    // Seconds as the reply claims them; expiryAfter bounds them before they are used.
    double expiresIn = 0;
    std::optional<QString> scope;

    static TokenResponse fromJson(const SpotifyJsonNode &json)
    {
        // The values are matched to the fields by position, so this order has to follow the
        // declarations above.
        return {json.required<QString>("access_token"), json.optional<QString>("refresh_token"),
                json.required<double>("expires_in"), json.optional<QString>("scope")};
    }
};

// Turns only a decoding error into an absent result, which tokensFrom reports as an unexpected
// reply.
std::optional<TokenResponse> decodeTokenResponse(const QByteArray &body)
{
    try {
        return decodeSpotifyJson<TokenResponse>(body);
    } catch (const SpotifyDecodingError &) {
        return std::nullopt;
    }
}

// Builds the new tokens and fills what the reply omits from `previous`. A refresh reply with just
// an access token and an expires_in of 3600 keeps the old refresh token, scope and user, and
// expires 3600 seconds after `now`.
SpotifyTokens tokensFrom(const HttpReply &reply, SpotifyTime now, const QString &clientID,
                         const std::optional<SpotifyTokens> &previous)
{
    const std::optional<TokenResponse> response = decodeTokenResponse(reply.body);
    if (!response)
        throw SpotifyError::signInFailed(QStringLiteral("unexpected reply"));
    SpotifyTokens tokens;
    tokens.accessToken = response->accessToken;
    // Without a refresh token from either source the sign-in is rejected, since the tokens could
    // not be renewed later.
    if (response->refreshToken)
        tokens.refreshToken = *response->refreshToken;
    else if (previous)
        tokens.refreshToken = previous->refreshToken;
    else
        throw SpotifyError::signInFailed(QStringLiteral("no refresh token"));
    tokens.expiresAt = expiryAfter(now, response->expiresIn);
    tokens.scope = response->scope ? response->scope : (previous ? previous->scope : std::nullopt);
    tokens.clientID = clientID;
    // After a first sign-in the user fields stay absent here, as the reply carries no user.
    if (previous) {
        tokens.userID = previous->userID;
        tokens.userName = previous->userName;
    }
    return tokens;
}

// A refresh refused with 400, 401 or "invalid_grant" means that the sign-in has expired, whatever
// description comes with it. Otherwise the description is preferred, then the code, then the
// status: a 503 without a JSON body gives "error 503".
SpotifyError refusal(const HttpReply &reply, bool isRefresh)
{
    std::optional<QString> code;
    std::optional<QString> description;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    // A body that is not JSON parses to a null document and skips this block, leaving both texts
    // absent.
    if (document.isObject() && !document.object().isEmpty()) {
        const QJsonObject object = document.object();
        if (const QJsonValue error = object.value(QStringLiteral("error")); error.isString())
            code = error.toString();
        if (const QJsonValue text = object.value(QStringLiteral("error_description")); text.isString())
            description = text.toString();
    }
    if (isRefresh && (code == QLatin1String("invalid_grant") || reply.status == 400 || reply.status == 401))
        return SpotifyError::signInExpired();
    if (description)
        return SpotifyError::signInFailed(*description);
    if (code)
        return SpotifyError::signInFailed(*code);
    return SpotifyError::signInFailed(QStringLiteral("error ") + QString::number(reply.status));
}

} // namespace

// The presence of `previous` marks the request as a refresh. The parameters are taken by value so
// that the coroutine owns them while it is suspended.
QCoro::Task<SpotifyTokens> requestSpotifyTokens(std::shared_ptr<SpotifyHTTP> http, SpotifyNow now,
                                                SpotifyRequest request, QString clientID,
                                                std::optional<SpotifyTokens> previous, CancelToken cancel)
{
    HttpReply reply;
    try {
        reply = co_await http->data(std::move(request), std::move(cancel));
    } catch (const std::exception &failure) {
        // Any failure of the transfer, a cancelled one included.
        throw SpotifyError::network(QString::fromUtf8(failure.what()));
    }
    // Outside the try block, so that a bad reply keeps its own error instead of becoming a network
    // error. now() is called after the transfer, so the lifetime counts from the reply's arrival.
    if (reply.status >= 200 && reply.status <= 299)
        co_return tokensFrom(reply, now(), clientID, previous);
    throw refusal(reply, previous.has_value());
}

} // namespace tw
