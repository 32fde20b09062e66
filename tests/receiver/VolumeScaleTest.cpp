// The volume scale's conversions and the cap applied to volume commands.
#include "receiver/Features.h"
#include "receiver/VolumeLevels.h"
#include "receiver/VolumeScale.h"
#include "receiver/YXCCommand.h"
#include "receiver/YXCDecoder.h"
#include "tests/receiver/ModelPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tw;

namespace {

// The raw maximum lies below the top of the dB range: 16.5 dB would be step 97 / 0.5 = 194, but
// raw steps end at 161, which is 0 dB. Tests that convert loud values therefore meet the raw limit
// first.
const VolumeScale kScale = VolumeScale::make(-80.5, 16.5, 0.5, 0, 161).value();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VolumeScale, CappedSnappedAndRawConversions)
{
    // A cap goes down to the grid value at or below it, so that it does not allow more than was
    // asked. For -20.3 the step is 60.2 / 0.5 = 120.4, taken down to 120, which is -20.5. Caps
    // outside the range become its nearer end.
    const std::pair<double, double> capped[] = {
        {-20.0, -20.0}, {-20.3, -20.5}, {100, 16.5}, {-100, -80.5}, {16.5, 16.5}, {-80.4, -80.5}};
    for (const auto &[cap, expected] : capped)
        EXPECT_DOUBLE_EQ(kScale.cappedDB(cap), expected) << cap;
    // Snapping goes to the nearest grid value instead, and a tie goes up: -20.25 is step 120.5,
    // which becomes 121 and so -20.0. For -20.7 the step is 119.6, which becomes 120 and so -20.5.
    const std::pair<double, double> snapped[] = {
        {-20.3, -20.5}, {-20.25, -20.0}, {30, 16.5}, {-90, -80.5}, {-20.7, -20.5}};
    for (const auto &[dB, expected] : snapped)
        EXPECT_DOUBLE_EQ(kScale.snappedDB(dB), expected) << dB;
    EXPECT_EQ(kScale.rawStep(-20.0), 121);
    EXPECT_EQ(kScale.rawStep(100), 161);
    EXPECT_EQ(kScale.rawStep(-1000), 0);
    EXPECT_DOUBLE_EQ(kScale.dBForRaw(121), -20.0);
    // This direction does not clamp: step 200 gives -80.5 + 100 = 19.5 dB, above the scale's
    // maximum of 16.5.
    EXPECT_DOUBLE_EQ(kScale.dBForRaw(200), 19.5);
}

TEST(VolumeScale, CapStaysOnAGridValueDespiteBinaryFractions)
{
    // In binary, 0.3 / 0.1 comes out just under 3, so a plain floor would lose a whole step. A cap
    // a hair below a grid value has to count as that value, while 0.29 is truly lower and goes
    // down to 0.2.
    const VolumeScale tenths = VolumeScale::make(0, 1, 0.1, 0, 10).value();
    EXPECT_DOUBLE_EQ(tenths.cappedDB(0.3), 3 * 0.1);
    EXPECT_DOUBLE_EQ(tenths.cappedDB(0.3 - 1e-12), 3 * 0.1);
    EXPECT_DOUBLE_EQ(tenths.cappedDB(0.29), 2 * 0.1);
}

TEST(VolumeScale, RawMinWinsWhenBoundsCross)
{
    // A raw minimum above the raw maximum is accepted when the scale is made. The two ends would
    // be steps 0 and 160, and both come out as 10, the minimum.
    const VolumeScale crossed = VolumeScale::make(-80, 0, 0.5, 10, 5).value();
    EXPECT_EQ(crossed.rawStep(-80), 10);
    EXPECT_EQ(crossed.rawStep(0), 10);
}

TEST(VolumeScale, IsBuiltOnlyFromAUsableDecibelRangeStep)
{
    // The range steps are the JSON array of one zone, and an empty expected value means the zone
    // gets no scale.
    struct Case {
        const char *name;
        const char *rangeSteps;
        std::optional<VolumeScale> expected;
    };
    // The dB entry decides whether there is a scale: it needs both bounds, a positive step and a
    // maximum above the minimum. The raw entry is optional and gives bounds 0 to 0 when missing.
    // Its numbers lose their fraction, so -0.5 becomes 0 and 160.9 becomes 160.
    const Case cases[] = {
        {"both steps",
         R"([{"id":"volume","min":0,"max":161,"step":1},{"id":"actual_volume_db","min":-80.5,"max":16.5,"step":0.5}])",
         VolumeScale::make(-80.5, 16.5, 0.5, 0, 161)},
        {"raw bounds truncate toward zero",
         R"([{"id":"volume","min":-0.5,"max":160.9},{"id":"actual_volume_db","min":-80.5,"max":16.5,"step":0.5}])",
         VolumeScale::make(-80.5, 16.5, 0.5, 0, 160)},
        {"no raw step", R"([{"id":"actual_volume_db","min":-80.5,"max":16.5,"step":0.5}])",
         VolumeScale::make(-80.5, 16.5, 0.5, 0, 0)},
        {"absurd raw bounds are clamped",
         R"([{"id":"volume","min":-1e300,"max":1e300},{"id":"actual_volume_db","min":-80.5,"max":16.5,"step":0.5}])",
         VolumeScale::make(-80.5, 16.5, 0.5, std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::max())},
        {"no dB step", R"([{"id":"volume","min":0,"max":161}])", std::nullopt},
        {"zero step", R"([{"id":"actual_volume_db","min":-80,"max":16,"step":0}])", std::nullopt},
        {"negative step", R"([{"id":"actual_volume_db","min":-80,"max":16,"step":-0.5}])", std::nullopt},
        {"max not above min", R"([{"id":"actual_volume_db","min":0,"max":0,"step":0.5}])", std::nullopt},
        {"min missing", R"([{"id":"actual_volume_db","max":16.5,"step":0.5}])", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body =
            QByteArray(R"({"zone":[{"id":"main","range_step":)") + c.rangeSteps + "}]}";
        const Features features = YXCDecoder::decode<Features>(body);
        EXPECT_EQ(features.zoneFeatures(Zone::main)->volumeScale(), c.expected);
    }
}

TEST(VolumeScale, ExtremeStepsNeverOverflowTheRawStep)
{
    // With this step the quotient for 16 dB is 96 / 1e-300, about 1e302, far outside a 64-bit
    // integer. The limit has to be applied while the number is still a double, since converting
    // such a double is undefined behaviour in C++.
    const VolumeScale tiny = VolumeScale::make(-80, 16, 1e-300, -5, 5).value();
    EXPECT_EQ(tiny.rawStep(16), 5);
    EXPECT_EQ(tiny.rawStep(-81), -5);
    EXPECT_EQ(tiny.rawStep(-80), 0);
    // NaN fails ordinary comparisons, so it needs a defined result: the lowest step, which is the
    // quiet end.
    EXPECT_EQ(tiny.rawStep(kNaN), -5);
    // With the widest raw bounds the integer limits themselves are the clamp, and an ordinary
    // value still converts exactly: 60 / 0.5 = 120.
    const VolumeScale wide = VolumeScale::make(-80, 16, 0.5, std::numeric_limits<qint64>::min(),
                                               std::numeric_limits<qint64>::max()).value();
    EXPECT_EQ(wide.rawStep(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(wide.rawStep(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(wide.rawStep(-20), 120);
    EXPECT_FALSE(VolumeScale::make(kNaN, 16, 0.5, 0, 1));
    EXPECT_FALSE(VolumeScale::make(-80, kInf, 0.5, 0, 1));
    EXPECT_DOUBLE_EQ(kScale.snappedDB(kNaN), -80.5);
}

// The shared volume arithmetic: what a zone's status reads as in dB, the command for a dB
// value, and tone levels in half-dB steps.
TEST(VolumeLevels, StatusDecibelsCommandsAndToneSteps)
{
    // The mode decides which number counts. In "db" mode the actual value is used as it stands; in
    // another mode it is ignored and the raw step is converted, -80.5 + 10 * 0.5 = -75.5, which
    // takes a scale.
    ZoneStatus dB;
    dB.volume = 10;
    dB.actualVolume = ActualVolume{QStringLiteral("db"), -35.5, QStringLiteral("dB")};
    ZoneStatus relative;
    relative.volume = 10;
    relative.actualVolume = ActualVolume{QStringLiteral("relative"), -35.5, QStringLiteral("dB")};
    ZoneStatus none;
    EXPECT_EQ(zoneVolumeDB(dB, kScale), -35.5);
    EXPECT_EQ(zoneVolumeDB(relative, kScale), -75.5); // raw 10 on the scale
    EXPECT_EQ(zoneVolumeDB(relative, std::nullopt), std::nullopt);
    EXPECT_EQ(zoneVolumeDB(none, kScale), std::nullopt);

    // When the third argument is true the dB value goes out unchanged and no scale is needed.
    // Otherwise it is turned into a raw step: (-35.25 + 80.5) / 0.5 = 90.5, which rounds to 91.
    // Without a scale there is then no command at all.
    EXPECT_EQ(volumeCommandForDB(Zone::zone2, -35.25, true, std::nullopt),
              YXCCommand::setActualVolume(Zone::zone2, -35.25));
    EXPECT_EQ(volumeCommandForDB(Zone::main, -35.25, false, kScale), YXCCommand::setVolume(Zone::main, 91));
    EXPECT_EQ(volumeCommandForDB(Zone::main, 40, false, kScale), YXCCommand::setVolume(Zone::main, 161));
    EXPECT_EQ(volumeCommandForDB(Zone::main, -35.0, false, std::nullopt), std::nullopt);

    // Halves round away from zero on both sides: 1.25 dB is 2.5 half steps and gives 3, and -1.25
    // gives -3. Values that are not finite, or far too large, give nothing.
    const std::pair<double, std::optional<qint64>> steps[] = {
        {1.25, 3}, {-1.25, -3}, {-6.0, -12}, {0.2, 0}, {kNaN, std::nullopt}, {kInf, std::nullopt},
        {2e12, std::nullopt}};
    for (const auto &[value, expected] : steps)
        EXPECT_EQ(toneHalfSteps(value), expected) << value;
    EXPECT_EQ(toneLevelDB(-3), -1.5);
}

struct CapCase {
    const char *name;
    YXCCommand command;
    bool withScale;
    double maxDB;
    YXCCommand expected;
};

TEST(CappedVolume, HoldsVolumeCommandsAtOrBelowTheMaximum)
{
    // Under a cap of -20.0 the raw limit is step 121. Without a scale a raw step cannot be
    // compared with a dB cap and passes unchanged. A maximum that is not finite is replaced by
    // -20.0, so it does not lift the limit.
    const CapCase cases[] = {
        {"raw above the cap", YXCCommand::setVolume(Zone::main, 150), true, -20.0,
         YXCCommand::setVolume(Zone::main, 121)},
        {"raw below the cap", YXCCommand::setVolume(Zone::main, 100), true, -20.0,
         YXCCommand::setVolume(Zone::main, 100)},
        {"dB above the cap", YXCCommand::setActualVolume(Zone::main, -10.0), true, -20.0,
         YXCCommand::setActualVolume(Zone::main, -20.0)},
        {"dB below the cap is not snapped", YXCCommand::setActualVolume(Zone::main, -30.25), true,
         -20.0, YXCCommand::setActualVolume(Zone::main, -30.25)},
        {"cap between grid values", YXCCommand::setActualVolume(Zone::main, 0), true, -20.3,
         YXCCommand::setActualVolume(Zone::main, -20.5)},
        {"no scale: dB by the plain maximum", YXCCommand::setActualVolume(Zone::zone2, -10.0), false,
         -20.0, YXCCommand::setActualVolume(Zone::zone2, -20.0)},
        {"no scale: raw unchanged", YXCCommand::setVolume(Zone::zone2, 150), false, -20.0,
         YXCCommand::setVolume(Zone::zone2, 150)},
        {"cap above the scale acts as its top", YXCCommand::setActualVolume(Zone::main, 30), true,
         100, YXCCommand::setActualVolume(Zone::main, 16.5)},
        {"cap above the scale never raises", YXCCommand::setVolume(Zone::main, 100), true, 100,
         YXCCommand::setVolume(Zone::main, 100)},
        {"NaN maximum is the default", YXCCommand::setActualVolume(Zone::main, 0), true, kNaN,
         YXCCommand::setActualVolume(Zone::main, -20.0)},
        {"NaN maximum without scale", YXCCommand::setActualVolume(Zone::main, 0), false, kNaN,
         YXCCommand::setActualVolume(Zone::main, -20.0)},
        {"infinite maximum is the default", YXCCommand::setVolume(Zone::main, 161), true, kInf,
         YXCCommand::setVolume(Zone::main, 121)},
        {"NaN volume becomes the cap", YXCCommand::setActualVolume(Zone::main, kNaN), true, -30.0,
         YXCCommand::setActualVolume(Zone::main, -30.0)},
        // Sent on the 0.5 dB grid, a value at a cap between grid values would round above it.
        {"no scale: cap between grid values stays under it on the wire",
         YXCCommand::setActualVolume(Zone::zone2, -10.0), false, -20.2,
         YXCCommand::setActualVolume(Zone::zone2, -20.5)},
        {"no scale: value just under such a cap", YXCCommand::setActualVolume(Zone::zone2, -20.24),
         false, -20.2, YXCCommand::setActualVolume(Zone::zone2, -20.5)},
        {"no scale: value that rounds down is kept", YXCCommand::setActualVolume(Zone::zone2, -20.3),
         false, -20.2, YXCCommand::setActualVolume(Zone::zone2, -20.3)},
        {"other commands unchanged", YXCCommand::setSubwooferVolume(Zone::main, 12), true, -20.0,
         YXCCommand::setSubwooferVolume(Zone::main, 12)},
        {"get unchanged", YXCCommand::getStatus(Zone::main), true, -20.0, YXCCommand::getStatus(Zone::main)},
    };
    for (const CapCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Wrapping the scale gives both branches a common type; a bare scale and nullopt have
        // none.
        const std::optional<VolumeScale> scale = c.withScale ? std::optional(kScale) : std::nullopt;
        const YXCCommand capped = c.command.cappedVolume(scale, c.maxDB);
        // The list's value() gives an empty pair past the end, so commands with fewer than two
        // query items can be printed too.
        EXPECT_EQ(capped, c.expected) << capped.queryItems().value(0).second.toStdString() << " "
                                      << capped.queryItems().value(1).second.toStdString();
    }
}

// Whatever the scale (none, the usual 0.5 dB one, a 0.1 dB one) the value written on the wire
// is at or below the cap (or the scale's minimum when the cap lies below it).
TEST(CappedVolume, NeverAboveTheCapOnTheWire)
{
    const VolumeScale fine = VolumeScale::make(-80.0, 16.0, 0.1, 0, 960).value();
    const std::optional<VolumeScale> scales[] = {std::nullopt, kScale, fine};
    const double caps[] = {-20.0, -20.2, -20.25, -35.75, -5.01, 3.3, -90.0};
    const double values[] = {-100.0, -30.25, -20.26, -20.24, -20.2, -20.0, 0.0, 20.0, kNaN};
    for (const auto &scale : scales) {
        for (const double cap : caps) {
            // A cap of -90 lies below both scales, and the command cannot go lower than the
            // scale's minimum, so that minimum becomes the bound.
            const double bound = scale ? std::max(cap, scale->minDB()) : cap;
            for (const double dB : values) {
                const YXCCommand capped =
                    YXCCommand::setActualVolume(Zone::main, dB).cappedVolume(scale, cap);
                // The second query item is the dB value, after the mode. The text is checked
                // instead of the command's number because formatting rounds once more and could
                // lift a value above the cap.
                const QString wire = capped.queryItems().value(1).second;
                EXPECT_LE(wire.toDouble(), bound)
                    << "cap " << cap << " value " << dB << " sent " << wire.toStdString();
            }
        }
    }
}

TEST(CappedVolume, ZoneWithoutRawStepCapsRawCommandsToZero)
{
    // With raw bounds 0 to 0 the cap itself becomes step 0, so a raw command ends at the lowest
    // step and not at an unlimited one.
    const VolumeScale noRaw = VolumeScale::make(-80.5, 16.5, 0.5, 0, 0).value();
    EXPECT_EQ(YXCCommand::setVolume(Zone::main, 50).cappedVolume(noRaw, -20.0),
              YXCCommand::setVolume(Zone::main, 0));
}

} // namespace
