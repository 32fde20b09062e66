/*
 * Opens Spotify's app if the opener finds it, else the web player, and swallows repeats inside a
 * short window.
 */
#include "spotify/SpotifyHandoff.h"

namespace tw {

SpotifyHandoff::SpotifyHandoff(std::shared_ptr<const SpotifyOpening> opener, SteadyClock now)
    : opener_(std::move(opener)), now_(std::move(now))
{
}

std::optional<SpotifyHandoff::Target> SpotifyHandoff::openSpotify()
{
    const auto n = now_();
    // A clock reading before the last opening counts as inside the window.
    if (lastOpened_ && n - *lastOpened_ < kSpotifyHandoffWindow)
        return std::nullopt;
    // Suppressed calls don't move this mark: calls at 0, 2 and 4 s open at 0 and 4.
    lastOpened_ = n;
    Target t = target();
    opener_->open(t);
    return t;
}

SpotifyHandoff::Target SpotifyHandoff::target() const
{
    if (const auto url = opener_->applicationURL(QString::fromLatin1(kSpotifyBundleID)))
        return Target::app(*url);
    return Target::web(QUrl(QString::fromLatin1(kSpotifyWebPlayerURL)));
}

} // namespace tw
