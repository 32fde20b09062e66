#include "spotify/SpotifySleep.h"

#include "platform/Sleep.h"

#include <cmath>

namespace tw {

QCoro::Task<void> spotifyTaskSleep(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        co_return;
    co_await sleepFor(Duration(std::llround(seconds * 1000.0)));
}

} // namespace tw
