#pragma once
// A zone's volume in its two forms, raw steps and dB on a fixed grid, and the conversions
// between them. Built only from a zone's features (ZoneFeatures::volumeScale).

#include "platform/SettingsKeys.h"

#include <QtGlobal>

#include <optional>

namespace tw {

class VolumeScale {
public:
    // Absent unless stepDB > 0 and maxDB > minDB (all finite).
    static std::optional<VolumeScale> make(double minDB, double maxDB, double stepDB,
                                           qint64 rawMin, qint64 rawMax);

    double minDB() const { return minDB_; }
    double maxDB() const { return maxDB_; }
    double stepDB() const { return stepDB_; }
    qint64 rawMin() const { return rawMin_; }
    qint64 rawMax() const { return rawMax_; }

    // The highest grid value not above min(maxDB, cap), never below minDB. A cap that is
    // not a number counts as kDefaultMaxVolumeDB.
    double cappedDB(double cap) const;
    // The nearest grid value within minDB..maxDB.
    double snappedDB(double dB) const;
    // The raw step nearest to dB, within rawMin..rawMax (rawMin wins when they cross).
    qint64 rawStep(double dB) const;
    // The dB value of a raw step, not limited.
    double dBForRaw(qint64 raw) const;

    friend bool operator==(const VolumeScale &, const VolumeScale &) = default;

private:
    VolumeScale(double minDB, double maxDB, double stepDB, qint64 rawMin, qint64 rawMax)
        : minDB_(minDB), maxDB_(maxDB), stepDB_(stepDB), rawMin_(rawMin), rawMax_(rawMax)
    {
    }

    double minDB_;
    double maxDB_;
    double stepDB_;
    qint64 rawMin_;
    qint64 rawMax_;
};

} // namespace tw
