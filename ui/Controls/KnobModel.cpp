/*
 * Works out knob values, angles and scroll steps by plain arithmetic, without touching a widget. A
 * KnobRange built by make() has finite, ordered bounds and a positive step, and snapped() relies
 * on that without testing it again. knobDragValue() and KnobReading::knobValue() return raw
 * proposals that still need snapped(). Only ScrollSteps keeps state between calls.
 */
#include "ui/Controls/KnobModel.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
constexpr double kSweepDegrees = 270.0;
constexpr double kTicksPerPoint = 1.4;
constexpr int kMinimumTicks = 48;
} // namespace

std::optional<KnobRange> KnobRange::make(double lo, double hi, double step)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step) || step <= 0.0 || hi < lo)
        return std::nullopt;
    return KnobRange{lo, hi, step};
}

std::optional<KnobRange> KnobRange::fromRangeStep(const std::optional<RangeStep> &range)
{
    if (!range)
        return std::nullopt;
    return make(range->min, range->max, range->step);
}

double KnobRange::snapped(double x) const
{
    if (std::isnan(x))
        return lo;
    if (std::isinf(x))
        return x > 0 ? hi : lo;
    // Steps are counted from lo, not from zero. The clamp matters when hi is off the grid: in
    // 0...10 with step 4, x = 10 rounds to 3 steps, or 12, and comes back as 10.
    const double n = std::round((x - lo) / step);
    const double v = n * step + lo;
    return std::min(hi, std::max(lo, v));
}

double KnobRange::fraction(double value) const
{
    if (!(hi > lo) || std::isnan(value))
        return 0.0;
    return (std::min(hi, std::max(lo, value)) - lo) / (hi - lo);
}

std::optional<double> KnobReading::spoken(double knobValue) const
{
    if (!known)
        return std::nullopt;
    return knobValue * spokenPerUnit;
}

KnobRange KnobReading::spokenRange(const KnobRange &range) const
{
    return {range.lo * spokenPerUnit, range.hi * spokenPerUnit, range.step * spokenPerUnit};
}

double KnobReading::knobValue(double spoken) const
{
    return spoken / spokenPerUnit;
}

double knobPointerAngle(double fraction)
{
    return fraction * kSweepDegrees - kSweepDegrees / 2.0;
}

int knobTickCount(double size)
{
    const double n = std::trunc(kTicksPerPoint * size);
    return n >= kMinimumTicks + 1 ? int(n) : kMinimumTicks;
}

double knobDragValue(double start, const KnobRange &range, double dx, double dy, double dragTravel)
{
    // dy grows downwards, so it is subtracted: dx 30 and dy -20 over a travel of 200 raise the
    // value by a quarter of the range. dragTravel must not be zero.
    const double delta = (dx - dy) / dragTravel;
    return start + (range.hi - range.lo) * delta;
}

int ScrollSteps::precise(double delta)
{
    if (!std::isfinite(delta))
        return 0;
    accumulated_ += delta;
    // Truncating towards zero treats both directions alike: 20 points give 2 steps and leave 4,
    // and a following -10 leaves -6 and gives none.
    const double n = std::trunc(accumulated_ / kPointsPerStep);
    if (n == 0.0)
        return 0;
    accumulated_ -= kPointsPerStep * n;
    return int(std::clamp(n, -1e6, 1e6));
}

int ScrollSteps::line(double delta)
{
    if (delta == 0.0 || std::isnan(delta))
        return 0;
    return delta > 0 ? 1 : -1;
}

} // namespace tw
