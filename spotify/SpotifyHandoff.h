#pragma once
// SpotifyHandoff: brings Spotify (the installed app, else its web player) to the front so the
// user can pick the receiver there; at most one opening every 3 s.

#include "platform/Sleep.h"
#include "spotify/SpotifyOpening.h"

#include <chrono>
#include <memory>
#include <optional>

namespace tw {

inline constexpr std::chrono::milliseconds kSpotifyHandoffWindow{3000};
inline constexpr auto kSpotifyWebPlayerURL = "https://open.spotify.com";

class SpotifyHandoff {
public:
    using Target = SpotifyHandoffTarget;

    SpotifyHandoff(std::shared_ptr<const SpotifyOpening> opener, SteadyClock now);

    // Opens the target and returns it; none when the last opening is less than 3 s ago.
    std::optional<Target> openSpotify();
    // What openSpotify would open now.
    Target target() const;

    const SpotifyOpening &opener() const { return *opener_; }
    std::optional<std::chrono::steady_clock::time_point> lastOpened() const { return lastOpened_; }

private:
    std::shared_ptr<const SpotifyOpening> opener_;
    SteadyClock now_;
    std::optional<std::chrono::steady_clock::time_point> lastOpened_;
};

} // namespace tw
