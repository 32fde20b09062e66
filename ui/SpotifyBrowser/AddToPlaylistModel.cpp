/*
 * Builds the list anew on each call from the store's current playlists and caches nothing.
 */
#include "ui/SpotifyBrowser/AddToPlaylistModel.h"

#include "spotify/SpotifyStore.h"

#include <QCoreApplication>

namespace tw {

QList<AddToPlaylistEntry> addToPlaylistEntries(const SpotifyStore &store)
{
    QList<AddToPlaylistEntry> entries{
        {AddToPlaylistEntry::Kind::newPlaylist, QCoreApplication::translate("AddToPlaylist", "New Playlist…"), {}},
        {AddToPlaylistEntry::Kind::divider, {}, {}},
    };
    // Each entry holds its own copy of the playlist, which the menu later hands to addTrack.
    for (const SpotifyPlaylist &playlist : store.editablePlaylists())
        entries.append({AddToPlaylistEntry::Kind::playlist, playlist.name, playlist});
    return entries;
}

} // namespace tw
