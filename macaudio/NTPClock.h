#pragma once
// NTPClock: the one clock of an AirPlay session. 32.32 fixed-point times count seconds from
// the Unix epoch (no 1900 offset); the RTP timeline counts 44.1 kHz frames from that epoch.

#include <QtGlobal>

namespace tw {

// x seconds (0 or more, below 2^64) as 32.32 fixed point.
quint64 ntpTimestamp(double seconds);

struct NTPClock {
    quint64 anchorNTP = 0;   // 32.32 wall-clock time at the anchor
    quint64 anchorTicks = 0; // continuous tick count at the anchor
    quint64 numer = 1;       // ticks x numer / denom = nanoseconds
    quint64 denom = 1;

    // Anchored now: the wall clock is read once and never followed afterwards.
    static NTPClock anchored();

    // The present as 32.32, with microsecond resolution.
    quint64 now() const;
    // The present for a given tick count.
    quint64 at(quint64 ticks) const;
    // The first tick count at which the present reaches frame (44.1 kHz frames of the RTP
    // timeline); the anchor's tick count for frames at or before the anchor.
    quint64 ticksAtFrame(quint64 frame) const;

    // 44.1 kHz frames of a 32.32 time.
    static quint64 frames(quint64 ntp) { return ((ntp >> 16) * 44100) >> 16; }
};

} // namespace tw
