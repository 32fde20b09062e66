/*
 * Describes each Web API call as a plain value and turns it into an HTTP request. The factory
 * functions set a kind and the fields that kind uses; method, path, queryItems, hasBody and body
 * each switch on the kind to supply one part, and request joins the parts with the origin and the
 * access token. networkRequest then converts the result to Qt's own type. A new kind has to be
 * checked against every switch, because all but the one in path have a default that accepts it
 * without a word, for instance as a GET without a body.
 */
#include "spotify/SpotifyEndpoint.h"

#include "spotify/SpotifyJsonWriter.h"
#include "spotify/SpotifyURLEscaping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace tw {

using spotifyjson::put;
using Case = SpotifyEndpoint::Case;

namespace {

SpotifyEndpoint make(Case kind)
{
    SpotifyEndpoint endpoint;
    endpoint.kind = kind;
    return endpoint;
}

SpotifyEndpoint withOffset(Case kind, qint64 offset)
{
    SpotifyEndpoint endpoint = make(kind);
    endpoint.offset = offset;
    return endpoint;
}

SpotifyEndpoint withID(Case kind, QString id)
{
    SpotifyEndpoint endpoint = make(kind);
    endpoint.id = std::move(id);
    return endpoint;
}

SpotifyEndpoint withURIs(Case kind, QList<QString> uris)
{
    SpotifyEndpoint endpoint = make(kind);
    endpoint.uris = std::move(uris);
    return endpoint;
}

QString decimal(qint64 number)
{
    return QString::number(number);
}

// The offset counts items, not pages: with a limit of 20, the third page starts at offset 40.
QList<QPair<QString, QString>> pageQuery(qint64 limit, qint64 offset)
{
    return {{QStringLiteral("limit"), decimal(limit)}, {QStringLiteral("offset"), decimal(offset)}};
}

QString joined(const QList<QString> &texts)
{
    return texts.join(QLatin1Char(','));
}

} // namespace

// The position is stored as given, even when negative; queryItems brings it into range.
SpotifyEndpoint SpotifyEndpoint::seek(QString deviceID, qint64 positionMS)
{
    SpotifyEndpoint endpoint = make(Case::seek);
    endpoint.deviceID = std::move(deviceID);
    endpoint.positionMS = positionMS;
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::search(QString query, QList<SpotifySearchType> types, qint64 offset)
{
    SpotifyEndpoint endpoint = withOffset(Case::search, offset);
    endpoint.query = std::move(query);
    endpoint.types = std::move(types);
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::myPlaylists(qint64 offset) { return withOffset(Case::myPlaylists, offset); }
SpotifyEndpoint SpotifyEndpoint::likedSongs(qint64 offset) { return withOffset(Case::likedSongs, offset); }

SpotifyEndpoint SpotifyEndpoint::playlistItems(QString playlistID, qint64 offset)
{
    SpotifyEndpoint endpoint = withID(Case::playlistItems, std::move(playlistID));
    endpoint.offset = offset;
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::albumTracks(QString albumID, qint64 offset)
{
    SpotifyEndpoint endpoint = withID(Case::albumTracks, std::move(albumID));
    endpoint.offset = offset;
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::createPlaylist(QString name)
{
    SpotifyEndpoint endpoint = make(Case::createPlaylist);
    endpoint.name = std::move(name);
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::addToPlaylist(QString playlistID, QList<QString> uris)
{
    SpotifyEndpoint endpoint = withID(Case::addToPlaylist, std::move(playlistID));
    endpoint.uris = std::move(uris);
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::removeFromPlaylist(QString playlistID, QList<QString> uris)
{
    SpotifyEndpoint endpoint = withID(Case::removeFromPlaylist, std::move(playlistID));
    endpoint.uris = std::move(uris);
    return endpoint;
}

// Without a device the request names none, and Spotify then plays on the active one.
SpotifyEndpoint SpotifyEndpoint::play(std::optional<QString> deviceID, SpotifyPlayRequest request)
{
    SpotifyEndpoint endpoint = make(Case::play);
    endpoint.deviceID = std::move(deviceID);
    endpoint.playRequest = std::move(request);
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::transfer(QString deviceID, bool play)
{
    SpotifyEndpoint endpoint = make(Case::transfer);
    endpoint.deviceID = std::move(deviceID);
    endpoint.startPlaying = play;
    return endpoint;
}

SpotifyEndpoint SpotifyEndpoint::playlist(QString playlistID) { return withID(Case::playlist, std::move(playlistID)); }
SpotifyEndpoint SpotifyEndpoint::libraryContains(QList<QString> uris) { return withURIs(Case::libraryContains, std::move(uris)); }
SpotifyEndpoint SpotifyEndpoint::saveToLibrary(QList<QString> uris) { return withURIs(Case::saveToLibrary, std::move(uris)); }
SpotifyEndpoint SpotifyEndpoint::removeFromLibrary(QList<QString> uris) { return withURIs(Case::removeFromLibrary, std::move(uris)); }
SpotifyEndpoint SpotifyEndpoint::me() { return make(Case::me); }
SpotifyEndpoint SpotifyEndpoint::devices() { return make(Case::devices); }
SpotifyEndpoint SpotifyEndpoint::currentlyPlaying() { return make(Case::currentlyPlaying); }
SpotifyEndpoint SpotifyEndpoint::playbackState() { return make(Case::playbackState); }
SpotifyEndpoint SpotifyEndpoint::queue() { return make(Case::queue); }

// Some kinds share a path and differ only here: transfer and playbackState both use /me/player,
// one with PUT and the other with GET, and a playlist's items are read, added and removed at one
// address.
QByteArray SpotifyEndpoint::method() const
{
    switch (kind) {
    case Case::seek:
    case Case::play:
    case Case::transfer:
    case Case::saveToLibrary:
        return "PUT";
    case Case::createPlaylist:
    case Case::addToPlaylist:
        return "POST";
    case Case::removeFromPlaylist:
    case Case::removeFromLibrary:
        return "DELETE";
    default:
        return "GET";
    }
}

QString SpotifyEndpoint::path() const
{
    // Escaped so that a slash or question mark inside an id cannot change the shape of the path.
    // For kinds without an id the result goes unused.
    const QString escapedID = escapeSpotifyPathID(id);
    switch (kind) {
    case Case::seek: return QStringLiteral("/me/player/seek");
    case Case::search: return QStringLiteral("/search");
    case Case::myPlaylists:
    case Case::createPlaylist: return QStringLiteral("/me/playlists");
    case Case::playlistItems:
    case Case::addToPlaylist:
    case Case::removeFromPlaylist: return QStringLiteral("/playlists/") + escapedID + QStringLiteral("/items");
    case Case::albumTracks: return QStringLiteral("/albums/") + escapedID + QStringLiteral("/tracks");
    case Case::likedSongs: return QStringLiteral("/me/tracks");
    case Case::play: return QStringLiteral("/me/player/play");
    case Case::transfer:
    case Case::playbackState: return QStringLiteral("/me/player");
    case Case::playlist: return QStringLiteral("/playlists/") + escapedID;
    case Case::libraryContains: return QStringLiteral("/me/library/contains");
    case Case::saveToLibrary:
    case Case::removeFromLibrary: return QStringLiteral("/me/library");
    case Case::me: return QStringLiteral("/me");
    case Case::devices: return QStringLiteral("/me/player/devices");
    case Case::currentlyPlaying: return QStringLiteral("/me/player/currently-playing");
    case Case::queue: return QStringLiteral("/me/player/queue");
    }
    // The switch has no default, so a compiler with switch warnings on can point out a kind that
    // has no path.
    return {};
}

QList<QPair<QString, QString>> SpotifyEndpoint::queryItems() const
{
    switch (kind) {
    case Case::seek:
        // A negative position is sent as 0, so -500 becomes position_ms=0.
        return {{QStringLiteral("device_id"), deviceID.value_or(QString())},
                {QStringLiteral("position_ms"), decimal(std::max<qint64>(positionMS, 0))}};
    case Case::search: {
        QStringList typeNames;
        for (const SpotifySearchType type : types)
            typeNames.append(rawValue(type));
        QList<QPair<QString, QString>> items{{QStringLiteral("q"), query},
                                             {QStringLiteral("type"), joined(typeNames)}};
        // The limit is dereferenced unchecked, here and for the four list kinds below. Each kind
        // that does so must also be listed in pageLimit, since reading an empty optional is
        // undefined.
        return items + pageQuery(*pageLimit(), offset);
    }
    case Case::myPlaylists:
    case Case::playlistItems:
    case Case::albumTracks:
    case Case::likedSongs:
        return pageQuery(*pageLimit(), offset);
    case Case::play:
        // An absent device leaves the item out altogether, rather than sending an empty device_id.
        if (deviceID)
            return {{QStringLiteral("device_id"), *deviceID}};
        return {};
    case Case::libraryContains:
    case Case::saveToLibrary:
    case Case::removeFromLibrary:
        // The library calls carry their uris in the query, joined by commas, even when they change
        // something; the playlist calls carry theirs in the body.
        return {{QStringLiteral("uris"), joined(uris)}};
    default:
        return {};
    }
}

// Lists the kinds whose path contains the id. An empty id would leave a gap in the path, and "."
// or ".." count as relative steps in a URL, so the request could reach another address. request
// does not ask this itself, so the check belongs before it.
bool SpotifyEndpoint::hasUnusableID() const
{
    switch (kind) {
    case Case::playlistItems:
    case Case::albumTracks:
    case Case::addToPlaylist:
    case Case::removeFromPlaylist:
    case Case::playlist:
        return id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..");
    default:
        return false;
    }
}

std::optional<qint64> SpotifyEndpoint::pageLimit() const
{
    switch (kind) {
    case Case::search:
        return kSpotifySearchLimit;
    case Case::myPlaylists:
    case Case::playlistItems:
    case Case::albumTracks:
    case Case::likedSongs:
        return kSpotifyPageLimit;
    default:
        return std::nullopt;
    }
}

// Must name the same kinds as body: request looks here first, so a body built for a kind missing
// from this list would not be sent.
bool SpotifyEndpoint::hasBody() const
{
    switch (kind) {
    case Case::createPlaylist:
    case Case::addToPlaylist:
    case Case::removeFromPlaylist:
    case Case::play:
    case Case::transfer:
        return true;
    default:
        return false;
    }
}

QJsonObject SpotifyEndpoint::body() const
{
    QJsonObject object;
    switch (kind) {
    case Case::createPlaylist:
        put(object, "name", name);
        put(object, "public", false);
        break;
    case Case::addToPlaylist:
        put(object, "uris", uris);
        break;
    // Removal wants an object for each track, unlike adding: the uris a and b become
    // [{"uri":"a"},{"uri":"b"}], where addToPlaylist sends ["a","b"].
    case Case::removeFromPlaylist: {
        QJsonArray items;
        for (const QString &uri : uris)
            items.append(QJsonObject{{QStringLiteral("uri"), uri}});
        object.insert(QStringLiteral("items"), items);
        break;
    }
    case Case::play:
        // Without a play request the object stays empty and is still sent, as {}, which asks
        // Spotify to resume.
        if (playRequest)
            object = playRequest->body();
        break;
    case Case::transfer:
        // The device goes into the body as a list of one, not into the query as for play and seek.
        object.insert(QStringLiteral("device_ids"), QJsonArray{deviceID.value_or(QString())});
        put(object, "play", startPlaying);
        break;
    default:
        break;
    }
    return object;
}

// True for exactly the kinds whose path starts with /me/player, so a new player path belongs here
// as well.
bool SpotifyEndpoint::isPlayerEndpoint() const
{
    switch (kind) {
    case Case::seek:
    case Case::play:
    case Case::transfer:
    case Case::devices:
    case Case::currentlyPlaying:
    case Case::playbackState:
    case Case::queue:
        return true;
    default:
        return false;
    }
}

SpotifyRequest SpotifyEndpoint::request(const QString &accessToken, const QUrl &origin) const
{
    // Keeps the scheme, host and port of the origin; a path, query or fragment it brings along is
    // dropped before the API's base path is added.
    QByteArray url = origin.adjusted(QUrl::StripTrailingSlash | QUrl::RemovePath | QUrl::RemoveQuery
                                     | QUrl::RemoveFragment)
                         .toEncoded();
    url += kSpotifyWebAPIBasePath;
    // Ids arrive escaped but for their letters, marks and digits; a URL carries those beyond
    // ASCII as UTF-8 escapes.
    for (const char byte : path().toUtf8()) {
        // The cast matters where char is signed: the byte C3 would be negative there and pass for
        // ASCII. The letter é is C3 A9 in UTF-8 and is written as %C3%A9.
        if (static_cast<unsigned char>(byte) < 0x80)
            url += byte;
        else
            url += '%' + QByteArray(1, byte).toHex().toUpper();
    }
    // The question mark is added only when there are items, so a call without a query keeps a bare
    // path.
    if (const auto items = queryItems(); !items.isEmpty())
        url += '?' + encodeSpotifyQuery(items);

    SpotifyRequest request;
    request.method = method();
    // Everything is encoded by now, so strict parsing makes a malformed URL invalid instead of
    // quietly altering it.
    request.url = QUrl::fromEncoded(url, QUrl::StrictMode);
    request.headers.append({QByteArray("Authorization"), "Bearer " + accessToken.toUtf8()});
    if (hasBody()) {
        // QJsonDocument writes object keys sorted and, in compact form, without white space.
        request.body = QJsonDocument(body()).toJson(QJsonDocument::Compact);
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    }
    return request;
}

// Carries over the URL, the headers and the timeout. A QNetworkRequest has no place for the method
// or the body, so the sender has to pass those separately.
QNetworkRequest SpotifyRequest::networkRequest() const
{
    QNetworkRequest out(url);
    for (const auto &[name, value] : headers)
        out.setRawHeader(name, value);
    // Qt takes the timeout as an int in milliseconds, and zero turns it off.
    out.setTransferTimeout(static_cast<int>(timeout.count()));
    return out;
}

} // namespace tw
