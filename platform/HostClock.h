#pragma once
// The host's clocks as the AirPlay sender reads them: a tick counter that runs on through
// suspend, and the wall clock.

#include <QtGlobal>

namespace tw {

// Nanoseconds of the continuous (boot-time) clock; one tick is one nanosecond.
quint64 continuousTicks();

// Sleeps until the continuous clock reaches ticks (at once when it has); one absolute
// deadline, so a late wake-up is never carried into the next one.
void sleepUntilContinuousTicks(quint64 ticks);

// Seconds since the Unix epoch, from the wall clock.
double wallClockSeconds();

} // namespace tw
