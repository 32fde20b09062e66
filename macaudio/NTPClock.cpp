/*
 * Converts between the host's tick count and 32.32 wall-clock time. anchored() pairs one
 * wall-clock reading with one tick count, at() adds the ticks elapsed since, and ticksAtFrame()
 * inverts at() to give a wake-up moment for a frame.
 */
#include "macaudio/NTPClock.h"

#include "platform/HostClock.h"

namespace tw {

quint64 ntpTimestamp(double seconds)
{
    const auto whole = quint64(seconds);
    const auto fraction = quint64((seconds - double(whole)) * 4294967296.0) & 0xFFFFFFFFull;
    return (whole << 32) | fraction;
}

NTPClock NTPClock::anchored()
{
    NTPClock clock;
    clock.anchorNTP = ntpTimestamp(wallClockSeconds());
    clock.anchorTicks = continuousTicks();
    return clock;
}

quint64 NTPClock::now() const { return at(continuousTicks()); }

quint64 NTPClock::at(quint64 ticks) const
{
    // The subtraction is unsigned: ticks below anchorTicks would wrap to a huge elapsed time.
    const quint64 ns = (ticks - anchorTicks) * numer / denom;
    const quint64 us = (ns / 1000) % 1'000'000;
    const quint64 elapsed = ((ns / 1'000'000'000) << 32) | ((us << 32) / 1'000'000);
    return anchorNTP + elapsed;
}

quint64 NTPClock::ticksAtFrame(quint64 frame) const
{
    // frames() floors twice; the smallest 32.32 time that gives frame rounds both up.
    const quint64 target = ((frame * 65536 + 44099) / 44100) << 16;
    if (target <= anchorNTP)
        return anchorTicks;
    const quint64 elapsed = target - anchorNTP;
    // at() drops partial microseconds, so this rounds up; otherwise the returned tick could still
    // read as the frame before.
    const quint64 us = ((elapsed & 0xFFFFFFFFull) * 1'000'000 + 0xFFFFFFFFull) >> 32;
    const quint64 ns = (elapsed >> 32) * 1'000'000'000 + us * 1000;
    return anchorTicks + (ns * denom + numer - 1) / numer;
}

} // namespace tw
