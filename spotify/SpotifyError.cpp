/*
 * Turns failed Spotify calls into one error value and the sentence the user reads. For a refused
 * reply, fromResponse reads the error body, then picks a kind from the status, reason, message and
 * endpoint, with the plain http kind as the fallback. A body that can't be read is no failure of
 * its own, since the status alone is enough to choose a kind. The constructor renders the sentence
 * once for what().
 */
#include "spotify/SpotifyError.h"

#include "spotify/SpotifyEndpoint.h"
#include "spotify/SpotifyJson.h"

namespace tw {

namespace {

// The Web API's error reply: {"error": {"status", "message", "reason"}}, all optional. The
// status inside is read but the reply's own status decides.
struct ErrorBody {
    std::optional<QString> message;
    QString reason;

    static ErrorBody read(const QByteArray &body)
    {
        try {
            const SpotifyJsonNode json(parseSpotifyJson(body));
            const SpotifyJsonNode inner = json.child("error");
            if (inner.isAbsent())
                return {};
            // A status that is present but not a whole number throws here, so the message and
            // reason are lost with it: {"status": "403", "message": "x"} gives an empty ErrorBody.
            inner.optional<qint64>("status"); // read for its shape only
            return {inner.optional<QString>("message"),
                    inner.optional<QString>("reason").value_or(QString())};
        } catch (const SpotifyDecodingError &) {
            // Also reached for a body that is JSON of another shape, such as {"error": "text"},
            // where looking up a key in the text fails.
            return {};
        }
    }
};

} // namespace

SpotifyError::SpotifyError(Kind kind, std::optional<QString> message, qint64 number)
    : kind_(kind), message_(std::move(message)), number_(number)
{
    // Must run after the three initialisers, as the sentence is built from those members. Keeping
    // the text here lets what() return a pointer that lives as long as the error.
    what_ = errorDescription().toStdString();
}

SpotifyError SpotifyError::signInFailed(QString message)
{
    return SpotifyError(Kind::signInFailed, std::move(message));
}

SpotifyError SpotifyError::rateLimited(qint64 seconds)
{
    // number_ is shared: seconds to wait for this kind, the HTTP status for http, and 0 for the
    // rest.
    return SpotifyError(Kind::rateLimited, std::nullopt, seconds);
}

SpotifyError SpotifyError::network(QString message)
{
    return SpotifyError(Kind::network, std::move(message));
}

SpotifyError SpotifyError::http(qint64 status, std::optional<QString> message)
{
    return SpotifyError(Kind::http, std::move(message), status);
}

QString SpotifyError::errorDescription() const
{
    const QString text = message_.value_or(QString());
    switch (kind_) {
    case Kind::signInFailed: return QStringLiteral("Spotify sign-in failed: ") + text;
    case Kind::rateLimited:
        return QStringLiteral("Spotify is busy. Try again in %1 s.").arg(number_);
    case Kind::network: return QStringLiteral("Can't reach Spotify: ") + text;
    case Kind::http:
        // An absent message and an empty one both give the short sentence, so no colon is left
        // dangling.
        if (!text.isEmpty())
            return QStringLiteral("Spotify error %1: %2").arg(QString::number(number_), text);
        return QStringLiteral("Spotify error %1.").arg(number_);
    case Kind::noClientID: return QStringLiteral("Add your Spotify Client ID in Settings.");
    case Kind::notSignedIn: return QStringLiteral("Sign in to Spotify in Settings.");
    case Kind::signInCancelled: return QStringLiteral("Sign-in was cancelled.");
    case Kind::signInExpired: return QStringLiteral("Spotify sign-in expired. Sign in again in Settings.");
    case Kind::premiumRequired: return QStringLiteral("Playing needs Spotify Premium.");
    case Kind::noActiveDevice:
        return QStringLiteral("No Spotify device is on. Open Spotify on a device, then try again.");
    case Kind::notYourPlaylist:
        return QStringLiteral("Spotify only shows the songs in playlists you made or share.");
    case Kind::userNotAdded:
        return QStringLiteral("This Spotify account isn't added to the app in the Spotify dashboard.");
    }
    return {};
}

SpotifyError SpotifyError::fromResponse(int status, const QByteArray &body, const SpotifyEndpoint &endpoint)
{
    const ErrorBody error = ErrorBody::read(body);
    const bool premiumReason = error.reason == QLatin1String("PREMIUM_REQUIRED");
    switch (status) {
    case 401:
        return signInExpired();
    case 403:
        // The order matters: a stated reason wins over the message, and the message over the guess
        // from the endpoint. A player call refused with "not be registered" is therefore
        // userNotAdded, not premiumRequired.
        if (premiumReason)
            return premiumRequired();
        if (error.message && error.message->toLower().contains(QLatin1String("not be registered")))
            return userNotAdded();
        if (endpoint.kind == SpotifyEndpoint::Case::playlistItems)
            return notYourPlaylist();
        if (endpoint.isPlayerEndpoint())
            return premiumRequired();
        break;
    case 404:
        // Any player call with a 404 counts as a missing device, whatever its reason; other
        // endpoints need the explicit reason, or they keep the http error.
        if (endpoint.isPlayerEndpoint() || error.reason == QLatin1String("NO_ACTIVE_DEVICE"))
            return noActiveDevice();
        break;
    default:
        break;
    }
    return http(status, error.message);
}

} // namespace tw
