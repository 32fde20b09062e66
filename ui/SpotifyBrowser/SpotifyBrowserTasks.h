#pragma once
// The browser's own tasks: the now-playing refresh while the sheet is on screen, and
// "Create" of the new-playlist alert.
#include "platform/CancelToken.h"
#include "spotify/SpotifyCatalogue.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace tw {

class SpotifyStore;

inline constexpr std::chrono::milliseconds kBrowserNowPlayingPeriod{5000};

// While signed in (read once, at the start) and not cancelled: load what is playing, then
// wait a period, and again.
QCoro::Task<void> pollBrowserNowPlaying(SpotifyStore &store, CancelToken token);

// Creates the playlist, then adds the pending track to it when there is one and the playlist
// was made.
QCoro::Task<void> createPlaylistAndAdd(SpotifyStore &store, QString name, std::optional<SpotifyTrack> track);

} // namespace tw
