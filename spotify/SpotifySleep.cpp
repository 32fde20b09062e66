#include "spotify/SpotifySleep.h"

#include "platform/Sleep.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>

namespace tw {

QCoro::Task<void> spotifyTaskSleep(double seconds, CancelToken token)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        co_return;
    // Whole nanoseconds, rounded toward zero (at most a few years); waking early is no error.
    constexpr double kLongestSeconds = 1e8;
    const auto wait = std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(seconds, kLongestSeconds) * 1e9));
    co_await sleepFor(std::chrono::ceil<Duration>(wait), std::move(token));
}

} // namespace tw
