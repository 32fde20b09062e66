#pragma once
// The add-to-playlist items as menu actions: the "Add to Playlist" submenu of a track row's
// menu, and the stand-alone menu of the now-playing bar. Both hold the same items, read from
// the store when the menu opens.
#include "spotify/SpotifyCatalogue.h"

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace tw {

class SpotifyPlainButton;
class SpotifyStore;

using NewPlaylistCallback = std::function<void(const SpotifyTrack &)>;

// Replaces the menu's items: "New Playlist…" (hands the track on), a divider, then one action
// per editable playlist that adds the track to it. Names are shown verbatim ("&" escaped).
void fillAddToPlaylistMenu(QMenu &menu, SpotifyStore &store, const SpotifyTrack &track,
                           const NewPlaylistCallback &onNewPlaylist);

// A submenu titled "Add to Playlist" that fills itself each time it is about to show.
QMenu *makeAddToPlaylistSubmenu(SpotifyStore &store, const SpotifyTrack &track, NewPlaylistCallback onNewPlaylist,
                                QWidget *parent);
// The same for a menu whose track changes (a reused row): the track is read when it opens.
QMenu *makeAddToPlaylistSubmenu(SpotifyStore &store, std::function<SpotifyTrack()> track,
                                NewPlaylistCallback onNewPlaylist, QWidget *parent);

// The stand-alone menu of the now-playing bar: a plus with "Add to Playlist", borderless, at its
// own size, never disabled. Its items are made when it opens, for the track `track` gives then.
SpotifyPlainButton *makeAddToPlaylistMenuButton(SpotifyStore &store, std::function<std::optional<SpotifyTrack>()> track,
                                                NewPlaylistCallback onNewPlaylist, QWidget *parent);

} // namespace tw
