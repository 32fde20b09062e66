/*
 * Derives what the bar displays from the store, and computes how its texts share a limited width.
 * Neither part touches a widget.
 */
#include "ui/SpotifyBrowser/SpotifyNowPlayingBarModel.h"

#include "spotify/SpotifyStore.h"
#include "ui/Controls/PanelColors.h"

#include <QCoreApplication>

#include <algorithm>
#include <numeric>

namespace tw {

LikedToggleLook likedToggleLook(bool saved)
{
    if (saved)
        return {QStringLiteral("heart.fill"), panelAmberLit(),
                QCoreApplication::translate("SpotifyNowPlayingBar", "Remove from Liked Songs")};
    return {QStringLiteral("heart"), panelLabelSecondary(),
            QCoreApplication::translate("SpotifyNowPlayingBar", "Add to Liked Songs")};
}

NowPlayingBarState nowPlayingBarState(const SpotifyStore &store)
{
    NowPlayingBarState state;
    // Set before the early return, so the indicator and the message appear even when nothing is
    // playing.
    state.busy = store.busy();
    state.message = store.message();
    if (!store.nowPlaying())
        return state;
    state.track = store.nowPlaying();
    state.name = state.track->name;
    state.artists = state.track->artistNames();
    // Tests whether the state is known, not its value: a known false still yields the outlined
    // heart.
    if (const std::optional<bool> saved = store.nowPlayingSaved())
        state.liked = likedToggleLook(*saved);
    return state;
}

QList<int> fairTextWidths(const QList<int> &natural, int room)
{
    QList<int> widths = natural;
    QList<qsizetype> order(natural.size());
    std::iota(order.begin(), order.end(), 0);
    // Serving the narrowest first lets its unused share pass to the wider ones. Example: widths
    // {50, 400, 300} in a room of 450 get 450 / 3 = 150, so 50 is kept; then 400 / 2 = 200 and 200
    // / 1 = 200, giving {50, 200, 200}. A negative room gives zeros.
    std::stable_sort(order.begin(), order.end(), [&natural](qsizetype a, qsizetype b) { return natural[a] < natural[b]; });
    int left = std::max(0, room);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const int share = left / int(order.size() - k);
        const qsizetype i = order[k];
        widths[i] = std::min(natural[i], share);
        left -= widths[i];
    }
    return widths;
}

} // namespace tw
