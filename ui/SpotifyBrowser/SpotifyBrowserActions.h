#pragma once
// What the browser's sidebar rows do, and the texts its header derives from the store.
#include "spotify/SpotifyPlaylist.h"

#include <QString>

namespace tw {

class SpotifyStore;

// Each sets section, message and track list in that order; liked songs and a playlist then
// load their first page (a task nothing awaits). Choosing the shown row again reloads it.
void showSpotifySearch(SpotifyStore &store);
void showSpotifyLikedSongs(SpotifyStore &store);
void showSpotifyPlaylist(SpotifyStore &store, const SpotifyPlaylist &playlist);

// "Play on: <target device>", else the receiver's network name, else "—"; and the symbol.
QString deviceButtonText(const SpotifyStore &store);
QString deviceButtonSymbol(const SpotifyStore &store);

} // namespace tw
