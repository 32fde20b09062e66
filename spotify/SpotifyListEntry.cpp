/*
 * Reads list entries under either of two keys and reduces a page of them to its tracks.
 */
#include "spotify/SpotifyListEntry.h"

namespace tw {

SpotifyListEntry SpotifyListEntry::fromJson(const SpotifyJsonNode &json)
{
    // Called only for its check: without it, the lenient reads would turn a non-object into an
    // empty entry.
    json.object();
    if (auto track = json.lenient<SpotifyTrack>("item"))
        return {std::move(track)};
    return {json.lenient<SpotifyTrack>("track")};
}

SpotifyPage<SpotifyTrack> entryTracks(const SpotifyPage<SpotifyListEntry> &page)
{
    SpotifyPage<SpotifyTrack> tracks;
    for (const SpotifyListEntry &entry : page.items)
        if (entry.track)
            tracks.items.append(*entry.track);
    tracks.offset = page.offset;
    tracks.total = page.total;
    tracks.next = page.next;
    return tracks;
}

} // namespace tw
