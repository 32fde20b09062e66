#pragma once
// Readers of a Spotify playback snapshot that the store's refresh and seek share.
#include "spotify/SpotifyPlayback.h"

#include <optional>

namespace tw {

// The decoded track of the snapshot's item; null when there is none.
inline const SpotifyTrack *snapshotTrack(const SpotifyPlaybackState &state)
{
    return state.item && state.item->value ? &*state.item->value : nullptr;
}

inline std::optional<QString> snapshotTrackURI(const std::optional<SpotifyPlaybackState> &state)
{
    const SpotifyTrack *track = state ? snapshotTrack(*state) : nullptr;
    return track ? std::optional<QString>(track->uri) : std::nullopt;
}

inline std::optional<QString> snapshotDeviceID(const std::optional<SpotifyPlaybackState> &state)
{
    return state && state->device ? state->device->deviceID : std::nullopt;
}

// Whether Spotify forbids seeking in this playback ("actions" → "seeking", or "actions" →
// "disallows" → "seeking", true).
inline bool forbidsSeeking(const SpotifyPlaybackState &state)
{
    if (!state.actions)
        return false;
    return state.actions->seeking == true
        || (state.actions->disallows && state.actions->disallows->seeking == true);
}

} // namespace tw
