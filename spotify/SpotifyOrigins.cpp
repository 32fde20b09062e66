/*
 * Chooses the origins for the accounts service and the Web API. Each environment variable passes
 * through loopbackOrigin(), and the result either replaces that variable's default or is dropped,
 * independently of the other. originURL() then builds request addresses on the chosen origin.
 */
#include "spotify/SpotifyOrigins.h"

#include "spotify/SpotifyLogging.h"

#include <QHostAddress>

namespace tw {
namespace {

QUrl fromVariable(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // Unset and empty variables look alike here, and both take the default without a warning.
    if (value.isEmpty())
        return QUrl(QString::fromLatin1(fallback));
    if (const auto origin = loopbackOrigin(value))
        return *origin;
    // The warning names the variable but leaves out its value.
    qCWarning(lcSpotify, "Ignored %s: only an http origin on a loopback address (such as http://127.0.0.1:8080) "
                         "may stand in for Spotify.",
              variable);
    return QUrl(QString::fromLatin1(fallback));
}

} // namespace

bool SpotifyOrigins::isStandIn() const
{
    // One replaced origin is enough; the other may still be Spotify's own.
    return accounts != QUrl(QString::fromLatin1(kSpotifyAccountsOrigin))
        || api != QUrl(QString::fromLatin1(kSpotifyWebAPIOrigin));
}

std::optional<QUrl> loopbackOrigin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return std::nullopt;
    // QHostAddress parses IP literals and does no name lookup, so "localhost" gives a null address
    // and is refused.
    const QHostAddress host(url.host());
    if (host.isNull() || !host.isLoopback())
        return std::nullopt;
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

SpotifyOrigins spotifyOriginsFromEnvironment()
{
    SpotifyOrigins origins;
    origins.accounts = fromVariable(kSpotifyAccountsURLVariable, kSpotifyAccountsOrigin);
    origins.api = fromVariable(kSpotifyAPIURLVariable, kSpotifyWebAPIOrigin);
    if (origins.isStandIn())
        qCWarning(lcSpotify, "Spotify stand-in in force: accounts service %s, Web API %s. The sign-in is kept "
                             "apart from a real one.",
                  qUtf8Printable(origins.accounts.toString()), qUtf8Printable(origins.api.toString()));
    return origins;
}

QUrl originURL(const QUrl &origin, const QString &path)
{
    // setPath() replaces the whole path. The path must start with "/", since a URL with a host and
    // a relative path is invalid.
    QUrl url = origin;
    url.setPath(path);
    return url;
}

} // namespace tw
