/*
 * Turns sidebar choices into store sections and derives the device button's text and symbol.
 * Nothing is kept here: each call reads the store afresh.
 */
#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"

#include "spotify/SpotifyStore.h"

#include <QCoreApplication>

namespace tw {

void showSpotifySearch(SpotifyStore &store)
{
    store.openSection(SpotifyStoreSection::search());
}

void showSpotifyLikedSongs(SpotifyStore &store)
{
    store.openSection(SpotifyStoreSection::liked());
}

void showSpotifyPlaylist(SpotifyStore &store, const SpotifyPlaylist &playlist)
{
    store.openSection(SpotifyStoreSection::of(playlist));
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

// Tests the same target device as the text does, so both switch together. Without a target the
// receiver symbol stands, whether the text shows a network name or the dash.
QString deviceButtonSymbol(const SpotifyStore &store)
{
    const std::optional<SpotifyDevice> target = store.targetDevice();
    return target ? target->symbolName() : QStringLiteral("hifireceiver");
}

} // namespace tw
