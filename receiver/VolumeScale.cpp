/*
 * Builds a volume scale from a zone's features and converts between dB and raw steps on it. The
 * conversions count steps of stepDB_ up from minDB_, so raw step 0 stands at minDB_ whatever
 * rawMin_ is. make admits only finite dB values and a positive step, which the divisions rely on.
 */
#include "receiver/VolumeScale.h"

#include "receiver/Features.h"

#include <cmath>
#include <limits>

namespace tw {

namespace {

// Slack that keeps a cap lying just below a grid value (0.3 / 0.1 = 2.9999999999999996) on it.
constexpr double kGridSlack = 0.000000001;

// A double holds 2^63 exactly but not the largest qint64, so the upper test is >=, while -2^63
// itself still fits.
constexpr double kInt64Bound = 9223372036854775808.0; // 2^63

// Truncates toward zero, clamped to the 64-bit range (a receiver may report absurd bounds).
qint64 truncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kInt64Bound)
        return std::numeric_limits<qint64>::max();
    if (value < -kInt64Bound)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

} // namespace

std::optional<VolumeScale> VolumeScale::make(double minDB, double maxDB, double stepDB,
                                             qint64 rawMin, qint64 rawMax)
{
    if (!std::isfinite(minDB) || !std::isfinite(maxDB) || !std::isfinite(stepDB))
        return std::nullopt;
    if (!(stepDB > 0.0) || !(maxDB > minDB))
        return std::nullopt;
    return VolumeScale(minDB, maxDB, stepDB, rawMin, rawMax);
}

std::optional<VolumeScale> ZoneFeatures::volumeScale() const
{
    const std::optional<RangeStep> dB = rangeStepWithID(QStringLiteral("actual_volume_db"));
    if (!dB)
        return std::nullopt;
    // Without a "volume" range both bounds stay 0, and rawStep then answers 0 for every dB.
    qint64 rawMin = 0;
    qint64 rawMax = 0;
    if (const std::optional<RangeStep> raw = rangeStepWithID(QStringLiteral("volume"))) {
        rawMin = truncatedInt(raw->min);
        rawMax = truncatedInt(raw->max);
    }
    return VolumeScale::make(dB->min, dB->max, dB->step, rawMin, rawMax);
}

double VolumeScale::cappedDB(double cap) const
{
    // std::min would pass over a NaN cap and answer maxDB_; an infinite cap also becomes the
    // default here.
    if (!std::isfinite(cap))
        cap = kDefaultMaxVolumeDB;
    const double top = std::min(maxDB_, cap);
    // With minDB_ -80.5 and step 0.5, a cap of -20.3 lies 120.4 steps up, floored to 120: -20.5.
    const double grid = std::floor((top - minDB_) / stepDB_ + kGridSlack) * stepDB_ + minDB_;
    return grid < minDB_ ? minDB_ : grid;
}

double VolumeScale::snappedDB(double dB) const
{
    if (std::isnan(dB))
        return minDB_;
    double snapped = std::round((dB - minDB_) / stepDB_) * stepDB_ + minDB_;
    if (snapped > maxDB_)
        snapped = maxDB_;
    if (snapped < minDB_)
        snapped = minDB_;
    return snapped;
}

qint64 VolumeScale::rawStep(double dB) const
{
    const double steps = std::round((dB - minDB_) / stepDB_);
    // NaN would fail both comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(steps))
        return rawMin_;
    qint64 raw;
    if (steps >= static_cast<double>(rawMax_))
        raw = rawMax_;
    else if (steps <= static_cast<double>(rawMin_))
        raw = rawMin_;
    else
        raw = static_cast<qint64>(steps); // strictly between two 64-bit bounds: fits
    // Matters only when the bounds cross: with rawMin_ 10 and rawMax_ 5, 7 steps give 5 above and
    // 10 here.
    return raw < rawMin_ ? rawMin_ : raw;
}

double VolumeScale::dBForRaw(qint64 raw) const
{
    return minDB_ + static_cast<double>(raw) * stepDB_;
}

} // namespace tw
