#pragma once
// Search: the kinds a search asks for and the search reply, one optional page per kind.

#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyPage.h"
#include "spotify/SpotifyPlaylist.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

enum class SpotifySearchType { track, playlist, album, artist };

// All four kinds, in the order a new search asks for them.
inline const QList<SpotifySearchType> &allSpotifySearchTypes()
{
    static const QList<SpotifySearchType> all{SpotifySearchType::track,
                                              SpotifySearchType::playlist,
                                              SpotifySearchType::album,
                                              SpotifySearchType::artist};
    return all;
}

// The Web API's type name ("track").
QString rawValue(SpotifySearchType type);
// The kind of an exact, case-sensitive type name; none for any other text.
std::optional<SpotifySearchType> spotifySearchType(const QString &rawValue);

struct SpotifySearchResponse {
    std::optional<SpotifyPage<SpotifyTrack>> tracks;
    std::optional<SpotifyPage<SpotifyPlaylist>> playlists;
    std::optional<SpotifyPage<SpotifyAlbum>> albums;
    std::optional<SpotifyPage<SpotifyArtist>> artists;

    static SpotifySearchResponse fromJson(const SpotifyJsonNode &json);
    // Each page keeps at most `limit` items.
    void keepAtMost(qint64 limit);
    friend bool operator==(const SpotifySearchResponse &, const SpotifySearchResponse &) = default;
};

} // namespace tw
