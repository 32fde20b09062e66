#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"

#include <QCoreApplication>

namespace tw {

namespace {
void showList(SpotifyStore &store, const SpotifyStoreSection &section)
{
    store.setSection(section);
    store.setMessage(std::nullopt);
    SpotifyStoreTrackList list;
    list.section = section;
    store.setTrackList(list);
    spawnDetached(store.loadTracks(true), QStringLiteral("track list"));
}
} // namespace

void showSpotifySearch(SpotifyStore &store)
{
    store.setSection(SpotifyStoreSection::search());
    store.setMessage(std::nullopt);
    store.setTrackList(std::nullopt);
}

void showSpotifyLikedSongs(SpotifyStore &store)
{
    showList(store, SpotifyStoreSection::liked());
}

void showSpotifyPlaylist(SpotifyStore &store, const SpotifyPlaylist &playlist)
{
    showList(store, SpotifyStoreSection::of(playlist));
}

QString deviceButtonText(const SpotifyStore &store)
{
    QString name = QStringLiteral("—");
    if (const std::optional<SpotifyDevice> target = store.targetDevice())
        name = target->name;
    else if (const std::optional<QString> network = store.receiverNetworkName())
        name = *network;
    return QCoreApplication::translate("SpotifyBrowser", "Play on: ") + name;
}

QString deviceButtonSymbol(const SpotifyStore &store)
{
    const std::optional<SpotifyDevice> target = store.targetDevice();
    return target ? target->symbolName() : QStringLiteral("hifireceiver");
}

} // namespace tw
