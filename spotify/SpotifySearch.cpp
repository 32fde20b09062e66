/*
 * Maps search kinds to and from their Web API names, and reads a search reply into one optional
 * page per kind. A page missing from the reply stays absent, which differs from a page with no
 * items.
 */
#include "spotify/SpotifySearch.h"

namespace tw {

QString rawValue(SpotifySearchType type)
{
    switch (type) {
    case SpotifySearchType::track: return QStringLiteral("track");
    case SpotifySearchType::playlist: return QStringLiteral("playlist");
    case SpotifySearchType::album: return QStringLiteral("album");
    case SpotifySearchType::artist: return QStringLiteral("artist");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<SpotifySearchType> spotifySearchType(const QString &raw)
{
    // Searches through rawValue(), so each name is spelled once. A new kind must also join
    // allSpotifySearchTypes(), or its name is not recognised here.
    for (const SpotifySearchType type : allSpotifySearchTypes())
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

SpotifySearchResponse SpotifySearchResponse::fromJson(const SpotifyJsonNode &json)
{
    SpotifySearchResponse response;
    response.tracks = json.optional<SpotifyPage<SpotifyTrack>>("tracks");
    response.playlists = json.optional<SpotifyPage<SpotifyPlaylist>>("playlists");
    response.albums = json.optional<SpotifyPage<SpotifyAlbum>>("albums");
    response.artists = json.optional<SpotifyPage<SpotifyArtist>>("artists");
    return response;
}

void SpotifySearchResponse::keepAtMost(qint64 limit)
{
    // The lambda is generic because each page holds another item type. Absent pages stay absent,
    // and a limit of zero or less empties the others.
    const auto keep = [limit](auto &page) {
        if (page)
            page->keepAtMost(limit);
    };
    keep(tracks);
    keep(playlists);
    keep(albums);
    keep(artists);
}

} // namespace tw
