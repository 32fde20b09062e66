#pragma once
// The arithmetic of the rotary knob: the step grid every produced value snaps to, the
// pointer's angle, the drag travel, the scroll wheel's steps and the knob's tick count.
#include "receiver/Features.h"

#include <optional>

namespace tw {

// A closed range with its grid; step > 0, hi >= lo, all finite (make refuses the rest).
struct KnobRange {
    double lo = 0.0;
    double hi = 0.0;
    double step = 1.0;

    static std::optional<KnobRange> make(double lo, double hi, double step);
    // A receiver's range step as a knob's range; absent when it cannot form one.
    static std::optional<KnobRange> fromRangeStep(const std::optional<RangeStep> &range);

    // The grid value nearest to x (halves away from zero, counted from lo), within lo...hi.
    // A proposal that is not a number gives lo; an infinite one its bound.
    double snapped(double x) const;
    // Where value lies within the range, 0...1; 0 for an empty range.
    double fraction(double value) const;

    friend bool operator==(const KnobRange &, const KnobRange &) = default;
};

// The knob's value as a screen reader reads and sets it: in the unit it is spoken in (the tone
// knobs turn in the receiver's half-decibel steps and are spoken in decibels), and no value at
// all while the value is unknown, so only the description ("Unknown") is heard.
struct KnobReading {
    double spokenPerUnit = 1.0; // what one unit of the knob's value is spoken as
    bool known = true;

    // The spoken value of the knob's value; none while unknown.
    std::optional<double> spoken(double knobValue) const;
    // The knob's range in the spoken unit.
    KnobRange spokenRange(const KnobRange &range) const;
    // The knob's value for a spoken one (not yet snapped).
    double knobValue(double spoken) const;

    friend bool operator==(const KnobReading &, const KnobReading &) = default;
};

// The pointer's rotation in degrees, clockwise from straight up: -135 at 0, +135 at 1.
double knobPointerAngle(double fraction);
// Radial lines of the knurled ring for a knob of side size (375 for 268 points).
int knobTickCount(double size);
// The value a drag proposes (before snapping): right and up raise, left and down lower, and
// dragTravel points of travel sweep the whole range. dx, dy: the drag's total translation
// in points, y growing downwards.
double knobDragValue(double start, const KnobRange &range, double dx, double dy, double dragTravel);

// Turns scroll-wheel deltas into whole steps.
class ScrollSteps {
public:
    static constexpr double kPointsPerStep = 8.0;

    // A precise delta (trackpad, smooth wheel) in points; the remainder carries over.
    int precise(double delta);
    // A line-based wheel event: one step in the delta's direction, none for 0.
    static int line(double delta);
    double accumulated() const { return accumulated_; }

private:
    double accumulated_ = 0.0;
};

} // namespace tw
