// The token endpoint's replies: tokens on success, the refusal's reason otherwise.
#include "spotify/SpotifyAuth.h"

#include "spotify/SpotifyError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tw {
namespace {

struct TokenResponse {
    QString accessToken;
    std::optional<QString> refreshToken;
    double expiresIn = 0;
    std::optional<QString> scope;
};

bool readOptionalText(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

std::optional<TokenResponse> decodeTokenResponse(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue access = object.value(QStringLiteral("access_token"));
    const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
    TokenResponse response;
    if (!access.isString() || !expiresIn.isDouble()
        || !readOptionalText(object, QStringLiteral("refresh_token"), response.refreshToken)
        || !readOptionalText(object, QStringLiteral("scope"), response.scope))
        return std::nullopt;
    response.accessToken = access.toString();
    response.expiresIn = expiresIn.toDouble();
    return response;
}

SpotifyTokens tokensFrom(const HttpReply &reply, SpotifyTime now, const QString &clientID,
                         const std::optional<SpotifyTokens> &previous)
{
    const std::optional<TokenResponse> response = decodeTokenResponse(reply.body);
    if (!response)
        throw SpotifyError::signInFailed(QStringLiteral("unexpected reply"));
    SpotifyTokens tokens;
    tokens.accessToken = response->accessToken;
    if (response->refreshToken)
        tokens.refreshToken = *response->refreshToken;
    else if (previous)
        tokens.refreshToken = previous->refreshToken;
    else
        throw SpotifyError::signInFailed(QStringLiteral("no refresh token"));
    tokens.expiresAt = expiryAfter(now, response->expiresIn);
    tokens.scope = response->scope ? response->scope : (previous ? previous->scope : std::nullopt);
    tokens.clientID = clientID;
    if (previous) {
        tokens.userID = previous->userID;
        tokens.userName = previous->userName;
    }
    return tokens;
}

SpotifyError refusal(const HttpReply &reply, bool isRefresh)
{
    std::optional<QString> code;
    std::optional<QString> description;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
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
    if (reply.status >= 200 && reply.status <= 299)
        co_return tokensFrom(reply, now(), clientID, previous);
    throw refusal(reply, previous.has_value());
}

} // namespace tw
