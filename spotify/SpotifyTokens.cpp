/*
 * Converts tokens to and from their stored JSON and works out expiry times that stay within a
 * fixed range. Encoding writes the expiry as a number of seconds, and decoding holds that number
 * apart from the tokens until it has been compared with the current time. Values out of range go
 * through the same clamping as the lifetimes in token replies.
 */
#include "spotify/SpotifyTokens.h"

#include "spotify/SpotifyJsonNumber.h"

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

// The stored form as it reads, before its expiry is checked for sense.
struct StoredTokens {
    SpotifyTokens tokens;
    double expiresAt = 0;

    static StoredTokens fromJson(const SpotifyJsonNode &json)
    {
        // The default time only fills the position of expiresAt; decodeStoredTokens replaces it.
        return {SpotifyTokens{json.required<QString>("accessToken"), json.required<QString>("refreshToken"), SpotifyTime(),
                              json.optional<QString>("scope"), json.required<QString>("clientID"),
                              json.optional<QString>("userID"), json.optional<QString>("userName")},
                json.required<double>("expiresAt")};
    }
};

} // namespace

SpotifyTime expiryAfter(SpotifyTime now, double seconds)
{
    const double max = static_cast<double>(kMaxTokenLifetime.count());
    // Not-a-number is handled apart because std::clamp would return it. The clamp has to precede
    // the conversion to whole clock ticks, which a huge value would overflow: -5 gives `now`
    // itself, and 1e12 gives `now` plus 31536000 seconds.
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
    StoredTokens stored;
    try {
        stored = decodeSpotifyJson<StoredTokens>(data);
    } catch (const SpotifyDecodingError &) {
        return std::nullopt;
    }
    SpotifyTokens tokens = std::move(stored.tokens);
    const double remaining = stored.expiresAt - secondsSinceReference(now);
    const double max = static_cast<double>(kMaxTokenLifetime.count());
    // A sensible expiry is rebuilt from the stored number, so it does not depend on when it is
    // loaded. With 1000 stored and now at 400, 600 seconds remain and 1000 stands; with now at
    // 1500 the remainder is -500 and the token expires at `now`.
    if (remaining >= 0.0 && remaining <= max)
        tokens.expiresAt = kReferenceDate
            + std::chrono::duration_cast<SpotifyClock::duration>(std::chrono::duration<double>(stored.expiresAt));
    else
        tokens.expiresAt = expiryAfter(now, remaining);
    return tokens;
}

} // namespace tw
