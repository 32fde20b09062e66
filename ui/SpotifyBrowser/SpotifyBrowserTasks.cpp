/*
 * Coroutines that work on the store without owning it. Each guards the reference with a QPointer,
 * since the store may be destroyed during an await.
 */
#include "ui/SpotifyBrowser/SpotifyBrowserTasks.h"

#include "platform/Sleep.h"
#include "spotify/SpotifyStore.h"

#include <QPointer>

namespace tw {

QCoro::Task<void> pollBrowserNowPlaying(SpotifyStore &store, CancelToken token)
{
    QPointer<SpotifyStore> alive(&store);
    if (!store.isSignedIn())
        co_return;
    while (alive && !token.isCancelled()) {
        co_await store.loadNowPlaying(token);
        // A wait that yields false ends the loop. The period starts after loading, so a one-second
        // load puts rounds six seconds apart.
        if (!alive || !co_await sleepFor(kBrowserNowPlayingPeriod, token))
            co_return;
    }
}

QCoro::Task<void> createPlaylistAndAdd(SpotifyStore &store, QString name, std::optional<SpotifyTrack> track)
{
    QPointer<SpotifyStore> alive(&store);
    const std::optional<SpotifyPlaylist> made = co_await store.createPlaylist(name);
    if (!alive || !made || !track)
        co_return;
    co_await store.addTrack(*track, *made);
}

} // namespace tw
