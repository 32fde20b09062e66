/*
 * Reads the host's boot-time and real-time clocks through POSIX calls; the boot-time sleep takes
 * its deadline on the tick counter's scale.
 */
#include "platform/HostClock.h"

#include <cerrno>
#include <time.h>

namespace tw {

quint64 continuousTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return quint64(ts.tv_sec) * 1'000'000'000ull + quint64(ts.tv_nsec);
}

void sleepUntilContinuousTicks(quint64 ticks)
{
    const timespec until{time_t(ticks / 1'000'000'000ull), long(ticks % 1'000'000'000ull)};
    // A signal ends the sleep early; the absolute deadline lets the loop retry unchanged.
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

double wallClockSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace tw
