#pragma once
// What the browser's now-playing bar shows, derived from the store on every change: the
// playing track's name and artists, the liked toggle while the saved state is known, the busy
// indicator and the status line.
#include "spotify/SpotifyCatalogue.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace tw {

class SpotifyStore;

// The liked toggle for a saved state: its symbol, colour, and the tooltip that is also its
// accessible name.
struct LikedToggleLook {
    QString symbol;
    QColor colour;
    QString label;
};
LikedToggleLook likedToggleLook(bool saved);

struct NowPlayingBarState {
    std::optional<SpotifyTrack> track; // none: the track group is hidden
    QString name;
    QString artists;                   // empty for a track without artists
    std::optional<LikedToggleLook> liked; // none: the saved state is not known, no heart
    bool busy = false;
    std::optional<QString> message;    // the status line, shown as it is
};
NowPlayingBarState nowPlayingBarState(const SpotifyStore &store);

// How wide each of the bar's texts may be when together they need more than `room`: a text
// narrower than an equal share keeps its width, and what it leaves is shared among the others
// (so a long message never squeezes a short track name away).
QList<int> fairTextWidths(const QList<int> &natural, int room);

} // namespace tw
