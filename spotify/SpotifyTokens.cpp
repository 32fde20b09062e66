#include "spotify/SpotifyTokens.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// 2001-01-01 00:00:00 UTC, the stored form's epoch.
constexpr std::chrono::sys_seconds kReferenceDate{std::chrono::seconds(978307200)};

double secondsSinceReference(SpotifyTime time)
{
    return std::chrono::duration<double>(time - kReferenceDate).count();
}

// Reads an optional text member: missing or null gives absent; another type fails.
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

bool readText(const QJsonObject &object, const QString &key, QString &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

SpotifyTime expiryAfter(SpotifyTime now, double seconds)
{
    const double max = static_cast<double>(kMaxTokenLifetime.count());
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, max);
    return now + std::chrono::duration_cast<SpotifyClock::duration>(std::chrono::duration<double>(clamped));
}

QByteArray encodeStoredTokens(const SpotifyTokens &tokens)
{
    QJsonObject object{{QStringLiteral("accessToken"), tokens.accessToken},
                       {QStringLiteral("refreshToken"), tokens.refreshToken},
                       {QStringLiteral("expiresAt"), secondsSinceReference(tokens.expiresAt)},
                       {QStringLiteral("clientID"), tokens.clientID}};
    if (tokens.scope)
        object.insert(QStringLiteral("scope"), *tokens.scope);
    if (tokens.userID)
        object.insert(QStringLiteral("userID"), *tokens.userID);
    if (tokens.userName)
        object.insert(QStringLiteral("userName"), *tokens.userName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SpotifyTokens> decodeStoredTokens(const QByteArray &data, SpotifyTime now)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    SpotifyTokens tokens;
    const QJsonValue expiresAt = object.value(QStringLiteral("expiresAt"));
    if (!readText(object, QStringLiteral("accessToken"), tokens.accessToken)
        || !readText(object, QStringLiteral("refreshToken"), tokens.refreshToken)
        || !readText(object, QStringLiteral("clientID"), tokens.clientID) || !expiresAt.isDouble()
        || !readOptionalText(object, QStringLiteral("scope"), tokens.scope)
        || !readOptionalText(object, QStringLiteral("userID"), tokens.userID)
        || !readOptionalText(object, QStringLiteral("userName"), tokens.userName))
        return std::nullopt;
    const double stored = expiresAt.toDouble();
    const double remaining = stored - secondsSinceReference(now);
    const double max = static_cast<double>(kMaxTokenLifetime.count());
    if (remaining >= 0.0 && remaining <= max)
        tokens.expiresAt = kReferenceDate
            + std::chrono::duration_cast<SpotifyClock::duration>(std::chrono::duration<double>(stored));
    else
        tokens.expiresAt = expiryAfter(now, remaining);
    return tokens;
}

} // namespace tw
