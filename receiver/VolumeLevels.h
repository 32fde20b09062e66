#pragma once
// The receiver's volume and tone numbers (lowest volume, the dB grid, tone half-steps) and the
// conversions every caller shares: the dB of a zone's status, the command that sets a dB
// value, and tone or subwoofer levels in half-dB steps.

#include "receiver/VolumeScale.h"
#include "receiver/YXCCommand.h"
#include "receiver/Zone.h"
#include "receiver/ZoneStatus.h"

#include <QtGlobal>

#include <optional>

namespace tw {

// The lowest volume a receiver takes, in dB.
inline constexpr double kLowestVolumeDB = -80.5;
// dB volumes are written on this grid.
inline constexpr double kVolumeGridDB = 0.5;
// Tone and subwoofer levels count in steps of this many dB.
inline constexpr double kToneHalfStepDB = 0.5;
// Beyond this (either sign) a dB value is no receiver level; it also keeps every conversion of
// a dB value inside a 64-bit integer.
inline constexpr double kLargestLevelDB = 1e12;

// The zone's volume in dB: its "actual_volume" when reported in dB (and, when the zone has a
// scale, within the scale's dB range), else its raw step through the scale; absent without
// either.
std::optional<double> zoneVolumeDB(const ZoneStatus &status, const std::optional<VolumeScale> &scale);

// The command that sets the zone to dB: the dB form when the zone takes it ("actual_volume"),
// else the raw step nearest to dB on the scale (clamped to its raw range); absent when neither
// is possible. dB must be finite.
std::optional<YXCCommand> volumeCommandForDB(Zone zone, double dB, bool dBForm,
                                             const std::optional<VolumeScale> &scale);

// The volume in dB that a volume command sets, as it is written: the dB form on the 0.5 dB
// grid, a raw step through the scale; absent for other commands and a raw step without scale.
std::optional<double> commandVolumeDB(const YXCCommand &command, const std::optional<VolumeScale> &scale);

// A tone or subwoofer level in dB.
double toneLevelDB(qint64 halfSteps);
// dB as a tone or subwoofer level, rounded half away from zero; absent for a value that is not
// finite or too large to be a receiver level.
std::optional<qint64> toneHalfSteps(double dB);

} // namespace tw
