/*
 * Hashes a browser section from its position and, for a playlist or album, the value it holds, so
 * that equal sections hash alike.
 */
#include "spotify/SpotifyStoreTypes.h"

#include <QHashFunctions>

namespace tw {

size_t qHash(const SpotifyStoreSection &section, size_t seed)
{
    if (const SpotifyPlaylist *playlist = section.playlist())
        return qHashMulti(seed, section.position(), *playlist);
    if (const SpotifyAlbum *album = section.album())
        return qHashMulti(seed, section.position(), *album);
    return qHashMulti(seed, section.position());
}

} // namespace tw
