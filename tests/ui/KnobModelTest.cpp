// The knob's arithmetic: snapping to the grid, the pointer's angle, drag travel, scroll steps
// and the tick count, with the edge cases a real receiver's ranges bring.
#include "ui/Controls/KnobModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace tw;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const KnobRange kVolume{-80.5, 16.5, 0.5};
const KnobRange kTone{-12, 12, 1};
} // namespace

TEST(KnobRange, SnapsToTheGridWithinTheRange)
{
    struct Case {
        KnobRange range;
        double proposed;
        double expected;
    };
    const Case cases[] = {
        {kVolume, -40.26, -40.5},  // n = 80.48 rounds to 80
        {kVolume, -40.24, -40.0},  // n = 80.52 rounds to 81
        {kVolume, -79.25, -79.0},  // n = 2.5 rounds away from zero to 3
        {kVolume, -81.75, -80.5},  // n = -2.5 rounds to -3, then clamped to lo
        {kVolume, 20.0, 16.5},     // beyond hi
        {kVolume, -200.0, -80.5},  // beyond lo
        {kVolume, kInf, 16.5},
        {kVolume, -kInf, -80.5},
        {kVolume, std::nan(""), -80.5}, // never reports a value that is not a number
        {kTone, 2.5, 3.0},
        {kTone, -2.5, -2.0},       // halfway counts from lo: n = 9.5 rounds to 10
        {KnobRange{5, 5, 1}, 9.0, 5.0}, // an empty range yields lo
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.range.snapped(c.proposed), c.expected) << c.proposed;
}

TEST(KnobRange, RefusesRangesThatCannotFormAKnob)
{
    const double nan = std::nan("");
    struct Case {
        double lo, hi, step;
        bool usable;
    };
    const Case cases[] = {
        {-12, 12, 1, true}, {0, 0, 1, true},   {-12, 12, 0, false}, {-12, 12, -1, false},
        {12, -12, 1, false}, {nan, 12, 1, false}, {-12, kInf, 1, false}, {-12, 12, nan, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KnobRange::make(c.lo, c.hi, c.step).has_value(), c.usable) << c.lo << " " << c.hi << " " << c.step;
        RangeStep step{QStringLiteral("tone_control"), c.lo, c.hi, c.step};
        EXPECT_EQ(KnobRange::fromRangeStep(step).has_value(), c.usable);
    }
    EXPECT_FALSE(KnobRange::fromRangeStep(std::nullopt));
}

TEST(KnobFace, PointerAngleFollowsTheValueAndStopsAtTheEnds)
{
    struct Case {
        KnobRange range;
        double value;
        double degrees;
    };
    const Case cases[] = {
        {kVolume, -80.5, -135}, {kVolume, 16.5, 135}, {kVolume, -32.0, 0},
        {kVolume, -100, -135},  {kVolume, 40, 135},   {KnobRange{3, 3, 1}, 3, -135},
        {kTone, std::nan(""), -135},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(knobPointerAngle(c.range.fraction(c.value)), c.degrees, 1e-9) << c.value;
}

TEST(KnobFace, TickCountGrowsWithTheKnob)
{
    EXPECT_EQ(knobTickCount(268), 375);
    EXPECT_EQ(knobTickCount(116), 162);
    EXPECT_EQ(knobTickCount(35), 49);
    EXPECT_EQ(knobTickCount(34), 48); // 47.6 truncates below 49
    EXPECT_EQ(knobTickCount(10), 48);
}

TEST(KnobDrag, RightAndUpRaiseAndTheAxesAddUp)
{
    // A 97 dB range over 520 points: half the travel moves half the range.
    struct Case {
        double dx, dy, delta;
    };
    const Case cases[] = {{260, 0, 48.5}, {0, -260, 48.5}, {130, -130, 48.5}, {-260, 0, -48.5}, {0, 260, -48.5},
                          {100, 100, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(knobDragValue(-40.0, kVolume, c.dx, c.dy, 520) + 40.0, c.delta, 1e-9) << c.dx << "," << c.dy;
}

TEST(ScrollSteps, PreciseDeltasCarryTheirRemainder)
{
    ScrollSteps steps;
    EXPECT_EQ(steps.precise(3), 0);
    EXPECT_EQ(steps.precise(3), 0);
    EXPECT_EQ(steps.precise(3), 1);
    EXPECT_DOUBLE_EQ(steps.accumulated(), 1);
    ScrollSteps down;
    EXPECT_EQ(down.precise(-5), 0);
    EXPECT_EQ(down.precise(-5), -1);
    EXPECT_DOUBLE_EQ(down.accumulated(), -2);
    ScrollSteps fast;
    EXPECT_EQ(fast.precise(40), 5);
    EXPECT_EQ(fast.precise(std::nan("")), 0); // a broken event changes nothing
    EXPECT_DOUBLE_EQ(fast.accumulated(), 0);
}

TEST(ScrollSteps, ALineEventIsOneWholeStep)
{
    EXPECT_EQ(ScrollSteps::line(0.1), 1);
    EXPECT_EQ(ScrollSteps::line(120), 1);
    EXPECT_EQ(ScrollSteps::line(-240), -1);
    EXPECT_EQ(ScrollSteps::line(0), 0);
}

// A screen reader reads a knob in the unit it is spoken in (tone levels count half decibels and
// are spoken in decibels), sets it in that unit too, and reads no value while it is unknown.
TEST(KnobReading, SpeaksTheValueInItsUnitAndNoneWhileUnknown)
{
    struct Case {
        const char *what;
        KnobReading reading;
        KnobRange range;
        double knobValue;
        std::optional<double> spoken;
        KnobRange spokenRange;
        double spokenProposal;
        double knobProposal;
    };
    const Case cases[] = {
        {"volume in dB", {1.0, true}, kVolume, -32.5, -32.5, kVolume, -20.0, -20.0},
        {"tone in half dB", {0.5, true}, kTone, 4.0, 2.0, KnobRange{-6, 6, 0.5}, -1.5, -3.0},
        {"unknown volume", {1.0, false}, kVolume, -80.5, std::nullopt, kVolume, -20.0, -20.0},
        {"unknown tone", {0.5, false}, kTone, 0.0, std::nullopt, KnobRange{-6, 6, 0.5}, 1.0, 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reading.spoken(c.knobValue), c.spoken);
        EXPECT_EQ(c.reading.spokenRange(c.range), c.spokenRange);
        EXPECT_DOUBLE_EQ(c.reading.knobValue(c.spokenProposal), c.knobProposal);
    }
}
