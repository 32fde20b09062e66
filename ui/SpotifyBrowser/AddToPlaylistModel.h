#pragma once
// The items of both add-to-playlist menus for one track: "New Playlist…", a divider (always),
// then one item per playlist the user may edit, in the store's order.
#include "spotify/SpotifyPlaylist.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

class SpotifyStore;

struct AddToPlaylistEntry {
    enum class Kind { newPlaylist, divider, playlist };
    Kind kind;
    QString title; // a playlist's name verbatim
    std::optional<SpotifyPlaylist> playlist;
};

QList<AddToPlaylistEntry> addToPlaylistEntries(const SpotifyStore &store);

} // namespace tw
