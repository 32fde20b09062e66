#pragma once
// SpotifyListEntry: one entry of a playlist's items (track under "item") or of the liked
// songs (track under "track"). An entry without a readable track is no error here.

#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyPage.h"

namespace tw {

struct SpotifyListEntry {
    std::optional<SpotifyTrack> track;

    static SpotifyListEntry fromJson(const SpotifyJsonNode &json);
    friend bool operator==(const SpotifyListEntry &, const SpotifyListEntry &) = default;
};

// The page of the entries' tracks: entries without a track are dropped; offset, total and
// next stay the server's.
SpotifyPage<SpotifyTrack> entryTracks(const SpotifyPage<SpotifyListEntry> &page);

} // namespace tw
