#pragma once
// Where Spotify's accounts service and Web API are reached. Tests point the application at a
// stand-in through two environment variables, honoured only for a loopback IP address, so a
// token never leaves the machine towards anything but Spotify itself.
#include "spotify/SpotifyEndpoint.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tw {

inline constexpr auto kSpotifyAccountsOrigin = "https://accounts.spotify.com";
inline constexpr auto kSpotifyAccountsURLVariable = "TONEWICK_SPOTIFY_ACCOUNTS_URL";
inline constexpr auto kSpotifyAPIURLVariable = "TONEWICK_SPOTIFY_API_URL";

struct SpotifyOrigins {
    QUrl accounts = QUrl(QString::fromLatin1(kSpotifyAccountsOrigin));
    QUrl api = QUrl(QString::fromLatin1(kSpotifyWebAPIOrigin));

    // Whether either origin is not Spotify's own.
    bool isStandIn() const;
};

// The origin ("http://127.0.0.1:8080") when the text is an http or https URL without path,
// query or user whose host is a loopback IP literal (127.0.0.0/8, [::1]); otherwise absent.
std::optional<QUrl> loopbackOrigin(const QString &text);

// Spotify's origins, with each variable that is set and names a loopback origin in place of
// its default; any other value is refused with a warning. While a stand-in is in force one
// warning names both origins.
SpotifyOrigins spotifyOriginsFromEnvironment();

// The URL of a path under an origin ("https://accounts.spotify.com" + "/api/token").
QUrl originURL(const QUrl &origin, const QString &path);

} // namespace tw
