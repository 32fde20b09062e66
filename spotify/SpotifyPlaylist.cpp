/*
 * Converts playlists and users between JSON and records, and hashes the two types that need it.
 * The two user types share one reader and one writer through templates. Writing uses only the
 * newer "items" form of the count, so a playlist read from an older reply comes out in the newer
 * shape.
 */
#include "spotify/SpotifyPlaylist.h"

#include "spotify/SpotifyHash.h"
#include "spotify/SpotifyJsonWriter.h"

namespace tw {

using spotifyjson::put;

namespace {

// The object a playlist holds under "items" (and, in older replies, "tracks"); only its
// count is read.
struct ItemCount {
    std::optional<qint64> total;

    static ItemCount fromJson(const SpotifyJsonNode &json)
    {
        return {json.optional<qint64>("total")};
    }
};

// An absent or unreadable object and one without "total" give the same empty result, which is what
// lets fromJson() move on to the older key.
std::optional<qint64> countUnder(const SpotifyJsonNode &json, const char *key)
{
    const std::optional<ItemCount> count = json.lenient<ItemCount>(key);
    return count ? count->total : std::nullopt;
}

// User can be any type with an id and an optional displayName; the two user records are separate
// types with the same fields.
template <class User>
User readUser(const SpotifyJsonNode &json)
{
    User user;
    user.id = json.required<QString>("id");
    user.displayName = json.optional<QString>("display_name");
    return user;
}

template <class User>
QJsonObject writeUser(const User &user)
{
    QJsonObject object;
    put(object, "id", user.id);
    put(object, "display_name", user.displayName);
    return object;
}

} // namespace

SpotifyUserRef SpotifyUserRef::fromJson(const SpotifyJsonNode &json)
{
    return readUser<SpotifyUserRef>(json);
}

QJsonObject SpotifyUserRef::toJson() const
{
    return writeUser(*this);
}

// Hashes the same fields that equality compares, so equal owners get equal hashes.
size_t qHash(const SpotifyUserRef &value, size_t seed)
{
    return (SpotifyHash(seed) << value.id << value.displayName).value();
}

SpotifyUser SpotifyUser::fromJson(const SpotifyJsonNode &json)
{
    return readUser<SpotifyUser>(json);
}

QJsonObject SpotifyUser::toJson() const
{
    return writeUser(*this);
}

SpotifyPlaylist SpotifyPlaylist::fromJson(const SpotifyJsonNode &json)
{
    SpotifyPlaylist playlist;
    playlist.id = json.required<QString>("id");
    playlist.name = json.required<QString>("name");
    playlist.uri = json.required<QString>("uri");
    playlist.owner = json.optional<SpotifyUserRef>("owner");
    playlist.collaborative = json.optional<bool>("collaborative");
    playlist.images = json.lenient<QList<SpotifyImage>>("images");
    playlist.total = countUnder(json, "items");
    // Falls back only when the count is absent, not when it is zero: "items" with total 0 and
    // "tracks" with total 12 gives 0.
    if (!playlist.total)
        playlist.total = countUnder(json, "tracks");
    return playlist;
}

QJsonObject SpotifyPlaylist::toJson() const
{
    QJsonObject object;
    put(object, "id", id);
    put(object, "name", name);
    put(object, "uri", uri);
    put(object, "owner", owner);
    put(object, "collaborative", collaborative);
    put(object, "images", images);
    // Inserted even when there is no count, leaving an empty object that fromJson() reads back as
    // no count.
    QJsonObject items;
    put(items, "total", total);
    object.insert(QStringLiteral("items"), items);
    return object;
}

// Covers the fields the defaulted equality compares. A field excluded from equality must stay out
// of here too, or equal playlists could hash differently and be missed in a QHash or QSet.
size_t qHash(const SpotifyPlaylist &value, size_t seed)
{
    return (SpotifyHash(seed) << value.id << value.name << value.uri << value.owner
                              << value.collaborative << value.images << value.total)
        .value();
}

} // namespace tw
