#pragma once
// The host's clocks as the AirPlay sender reads them: a tick counter that runs on through
// suspend, and the wall clock.

#include <QtGlobal>

namespace tw {

// Nanoseconds of the continuous (boot-time) clock; one tick is one nanosecond.
quint64 continuousTicks();

// Seconds since the Unix epoch, from the wall clock.
double wallClockSeconds();

} // namespace tw
