// The user's maximum volume applied to a volume command just before it is sent.
#include "receiver/VolumeLevels.h"
#include "receiver/VolumeScale.h"
#include "receiver/YXCCommand.h"

#include <algorithm>
#include <cmath>

namespace tw {

YXCCommand YXCCommand::cappedVolume(const std::optional<VolumeScale> &scale, double maxDB) const
{
    // A maximum that is not a finite number (a damaged setting) is the default, never "no cap".
    if (!std::isfinite(maxDB))
        maxDB = kDefaultMaxVolumeDB;
    const Zone commandZone = zone_.value_or(Zone::main);
    switch (kind_) {
    case Kind::setVolume:
        if (!scale)
            return *this;
        return setVolume(commandZone, std::min(level_, scale->rawStep(scale->cappedDB(maxDB))));
    case Kind::setActualVolume: {
        const double cap = scale ? scale->cappedDB(maxDB) : maxDB;
        // A dB value that is not a number cannot be compared: it becomes the cap itself.
        const double limited = std::isnan(dB_) ? cap : std::min(dB_, cap);
        // The value goes out rounded to the 0.5 dB grid, which can lift it over a cap between
        // grid values (-20.2 would be sent as -20.0); it then takes the grid value below.
        if (onHalfDecibelGrid(limited) > cap)
            return setActualVolume(commandZone, std::floor(cap / kVolumeGridDB) * kVolumeGridDB);
        return setActualVolume(commandZone, limited);
    }
    default:
        return *this;
    }
}

} // namespace tw
