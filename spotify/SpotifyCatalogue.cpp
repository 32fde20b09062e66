/*
 * Turns catalogue JSON into plain values and back, field by field. Each fromJson asks for the
 * fields a record cannot do without as required and for the rest as optional; nested records are
 * read by naming their type, so a track reads its album, which in turn reads its artists and
 * pictures. toJson writes the same keys, and qHash takes in the fields that the defaulted equality
 * compares. A new field therefore has to be added by hand to all three.
 */
#include "spotify/SpotifyCatalogue.h"

#include "spotify/SpotifyHash.h"
#include "spotify/SpotifyJsonWriter.h"

#include <QStringList>

namespace tw {

using spotifyjson::put;

SpotifyImage SpotifyImage::fromJson(const SpotifyJsonNode &json)
{
    SpotifyImage image;
    image.url = json.required<QString>("url");
    image.width = json.optional<qint64>("width");
    image.height = json.optional<qint64>("height");
    return image;
}

QJsonObject SpotifyImage::toJson() const
{
    QJsonObject object;
    put(object, "url", url);
    put(object, "width", width);
    put(object, "height", height);
    return object;
}

// Equal values must give equal hashes for QHash and QSet to find them, so only fields that
// equality compares may go in.
size_t qHash(const SpotifyImage &value, size_t seed)
{
    return (SpotifyHash(seed) << value.url << value.width << value.height).value();
}

SpotifyArtist SpotifyArtist::fromJson(const SpotifyJsonNode &json)
{
    SpotifyArtist artist;
    artist.id = json.required<QString>("id");
    artist.name = json.required<QString>("name");
    artist.uri = json.required<QString>("uri");
    artist.images = json.optional<QList<SpotifyImage>>("images");
    return artist;
}

QJsonObject SpotifyArtist::toJson() const
{
    QJsonObject object;
    put(object, "id", id);
    put(object, "name", name);
    put(object, "uri", uri);
    put(object, "images", images);
    return object;
}

size_t qHash(const SpotifyArtist &value, size_t seed)
{
    return (SpotifyHash(seed) << value.id << value.name << value.uri << value.images).value();
}

SpotifyAlbum SpotifyAlbum::fromJson(const SpotifyJsonNode &json)
{
    SpotifyAlbum album;
    album.id = json.required<QString>("id");
    album.name = json.required<QString>("name");
    album.uri = json.required<QString>("uri");
    album.images = json.optional<QList<SpotifyImage>>("images");
    // An absent list stays distinct from an empty one: the two compare unequal, although
    // artistNames returns an empty text for both.
    album.artists = json.optional<QList<SpotifyArtist>>("artists");
    return album;
}

QJsonObject SpotifyAlbum::toJson() const
{
    QJsonObject object;
    put(object, "id", id);
    put(object, "name", name);
    put(object, "uri", uri);
    put(object, "images", images);
    put(object, "artists", artists);
    return object;
}

size_t qHash(const SpotifyAlbum &value, size_t seed)
{
    return (SpotifyHash(seed) << value.id << value.name << value.uri << value.images
                              << value.artists)
        .value();
}

namespace {
QString joinedArtistNames(const std::optional<QList<SpotifyArtist>> &artists)
{
    QStringList names;
    // value_or returns a temporary list that lives until the loop ends. Names "A" and "B" give "A,
    // B", and a single name gets no separator.
    for (const SpotifyArtist &artist : artists.value_or(QList<SpotifyArtist>{}))
        names.append(artist.name);
    return names.join(QStringLiteral(", "));
}
} // namespace

QString SpotifyAlbum::artistNames() const
{
    return joinedArtistNames(artists);
}

QString SpotifyTrack::artistNames() const
{
    return joinedArtistNames(artists);
}

SpotifyTrack SpotifyTrack::fromJson(const SpotifyJsonNode &json)
{
    SpotifyTrack track;
    // May be absent, in which case identity falls back to the uri; that is one reason the uri is
    // required.
    track.trackID = json.optional<QString>("id");
    track.name = json.required<QString>("name");
    track.uri = json.required<QString>("uri");
    track.durationMS = json.optional<qint64>("duration_ms");
    track.artists = json.optional<QList<SpotifyArtist>>("artists");
    track.album = json.optional<SpotifyAlbum>("album");
    return track;
}

QJsonObject SpotifyTrack::toJson() const
{
    QJsonObject object;
    // This key and "duration_ms" differ from the member names and must match what fromJson reads,
    // or a written track would not read back.
    put(object, "id", trackID);
    put(object, "name", name);
    put(object, "uri", uri);
    put(object, "duration_ms", durationMS);
    put(object, "artists", artists);
    put(object, "album", album);
    return object;
}

size_t qHash(const SpotifyTrack &value, size_t seed)
{
    return (SpotifyHash(seed) << value.trackID << value.name << value.uri << value.durationMS
                              << value.artists << value.album)
        .value();
}

} // namespace tw
