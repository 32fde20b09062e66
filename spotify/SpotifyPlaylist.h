#pragma once
// The Web API's playlist records: the playlist, its owner, and the signed-in user.

#include "spotify/SpotifyCatalogue.h"

namespace tw {

// The owner of a playlist.
struct SpotifyUserRef {
    QString id;
    std::optional<QString> displayName; // "display_name"

    static SpotifyUserRef fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyUserRef &, const SpotifyUserRef &) = default;
};

// The signed-in user, as the profile endpoint gives it. Equality, no hashing.
struct SpotifyUser {
    QString id;
    std::optional<QString> displayName; // "display_name"

    static SpotifyUser fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyUser &, const SpotifyUser &) = default;
};

struct SpotifyPlaylist {
    QString id;
    QString name;
    QString uri;
    std::optional<SpotifyUserRef> owner;
    std::optional<bool> collaborative;
    // Read leniently: pictures that do not read leave the playlist without pictures.
    std::optional<QList<SpotifyImage>> images;
    // The number of items: "items" → "total", else the older "tracks" → "total"; read
    // leniently. Written as "items": {"total": n}, or "items": {} without a count.
    std::optional<qint64> total;

    const QString &identity() const { return id; }
    static SpotifyPlaylist fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyPlaylist &, const SpotifyPlaylist &) = default;
};

size_t qHash(const SpotifyUserRef &value, size_t seed = 0);
size_t qHash(const SpotifyPlaylist &value, size_t seed = 0);

} // namespace tw
