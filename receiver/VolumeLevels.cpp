/*
 * Translates between dB and the forms the receiver exchanges: dB values, raw volume steps and
 * half-dB tone steps. Reading a zone prefers its reported dB over its raw step; writing picks the
 * form by the caller's flag. The functions keep no state, and raw volume conversions answer
 * nullopt without a scale.
 */
#include "receiver/VolumeLevels.h"

#include <cmath>

namespace tw {
namespace {

// The zone's "actual_volume" in dB, unless it lies outside the zone's dB range: a receiver
// that reports such a value (-1e308 dB, say) has not told us its volume.
std::optional<double> reportedDB(const ZoneStatus &status, const std::optional<VolumeScale> &scale)
{
    if (!status.actualVolume || !status.actualVolume->isDecibels() || !status.actualVolume->value)
        return std::nullopt;
    const double dB = *status.actualVolume->value;
    // The negated test also turns away NaN, which compares false with both bounds; without a scale
    // no range applies.
    if (scale && !(dB >= scale->minDB() && dB <= scale->maxDB()))
        return std::nullopt;
    return dB;
}

} // namespace

std::optional<double> zoneVolumeDB(const ZoneStatus &status, const std::optional<VolumeScale> &scale)
{
    if (const std::optional<double> dB = reportedDB(status, scale))
        return dB;
    if (status.volume && scale)
        return scale->dBForRaw(*status.volume);
    return std::nullopt;
}

std::optional<YXCCommand> volumeCommandForDB(Zone zone, double dB, bool dBForm,
                                             const std::optional<VolumeScale> &scale)
{
    if (dBForm)
        return YXCCommand::setActualVolume(zone, dB);
    if (!scale)
        return std::nullopt;
    return YXCCommand::setVolume(zone, scale->rawStep(dB));
}

std::optional<double> commandVolumeDB(const YXCCommand &command, const std::optional<VolumeScale> &scale)
{
    // The command holds the dB as given, so the rounding done on writing is repeated here: -30.3
    // answers -30.5.
    if (command.kind() == YXCCommand::Kind::setActualVolume)
        return YXCCommand::onHalfDecibelGrid(command.dB());
    if (command.kind() == YXCCommand::Kind::setVolume && scale)
        return scale->dBForRaw(command.level());
    return std::nullopt;
}

double toneLevelDB(qint64 halfSteps)
{
    return double(halfSteps) * kToneHalfStepDB;
}

std::optional<qint64> toneHalfSteps(double dB)
{
    if (!std::isfinite(dB) || std::abs(dB) > kLargestLevelDB)
        return std::nullopt;
    // 1.3 dB is 2.6 half-steps and gives 3; -1.25 dB is -2.5 and gives -3.
    return qint64(std::round(dB / kToneHalfStepDB));
}

} // namespace tw
