#pragma once
// The Web API's catalogue records that carry music: pictures, artists, albums and tracks.
// Plain values, read from and written to JSON, with equality and hashing over every field.

#include "spotify/SpotifyJson.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tw {

// One picture of an album, artist or playlist; sizes in pixels.
struct SpotifyImage {
    QString url;
    std::optional<qint64> width;
    std::optional<qint64> height;

    static SpotifyImage fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyImage &, const SpotifyImage &) = default;
};

struct SpotifyArtist {
    QString id;
    QString name;
    QString uri;
    std::optional<QList<SpotifyImage>> images;

    const QString &identity() const { return id; }
    static SpotifyArtist fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyArtist &, const SpotifyArtist &) = default;
};

struct SpotifyAlbum {
    QString id;
    QString name;
    QString uri;
    std::optional<QList<SpotifyImage>> images;
    std::optional<QList<SpotifyArtist>> artists;

    const QString &identity() const { return id; }
    // The artists' names joined with ", "; empty without artists.
    QString artistNames() const;
    static SpotifyAlbum fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyAlbum &, const SpotifyAlbum &) = default;
};

// A track as the player, the queue, playlists, albums, liked songs and search give it. Local
// files come without an id.
struct SpotifyTrack {
    std::optional<QString> trackID; // "id"
    QString name;
    QString uri;
    std::optional<qint64> durationMS;
    std::optional<QList<SpotifyArtist>> artists;
    std::optional<SpotifyAlbum> album;

    // What tells list rows apart: the id, else the uri.
    const QString &identity() const { return trackID ? *trackID : uri; }
    // The artists' names joined with ", "; empty without artists.
    QString artistNames() const;

    static SpotifyTrack fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyTrack &, const SpotifyTrack &) = default;
};

size_t qHash(const SpotifyImage &value, size_t seed = 0);
size_t qHash(const SpotifyArtist &value, size_t seed = 0);
size_t qHash(const SpotifyAlbum &value, size_t seed = 0);
size_t qHash(const SpotifyTrack &value, size_t seed = 0);

} // namespace tw
