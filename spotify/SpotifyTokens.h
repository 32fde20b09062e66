#pragma once
// SpotifyTokens: the credentials of one signed-in Spotify account, and their stored JSON form
// (the keychain item's data).
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tw {

using SpotifyClock = std::chrono::system_clock;
using SpotifyTime = SpotifyClock::time_point;
// The wall clock of the expiry arithmetic (expiry times are stored, so they are wall-clock).
using SpotifyNow = std::function<SpotifyTime()>;

// An access token never counts as valid for longer than this, whatever a reply or a stored
// value claims.
inline constexpr std::chrono::seconds kMaxTokenLifetime{365LL * 24 * 60 * 60};

struct SpotifyTokens {
    QString accessToken;
    QString refreshToken;
    SpotifyTime expiresAt;
    std::optional<QString> scope;
    QString clientID;
    std::optional<QString> userID;
    std::optional<QString> userName;

    friend bool operator==(const SpotifyTokens &, const SpotifyTokens &) = default;
};

// `now` plus `seconds`, the seconds first clamped to 0 ... kMaxTokenLifetime (not a number: 0).
SpotifyTime expiryAfter(SpotifyTime now, double seconds);

// The compact JSON object of the stored form: "expiresAt" in seconds since 2001-01-01 UTC,
// absent optional fields left out.
QByteArray encodeStoredTokens(const SpotifyTokens &tokens);

// Reads the stored form; absent when it is not such an object. An "expiresAt" that lies in the
// past or more than kMaxTokenLifetime after `now` is clamped to that range.
std::optional<SpotifyTokens> decodeStoredTokens(const QByteArray &data, SpotifyTime now);

} // namespace tw
