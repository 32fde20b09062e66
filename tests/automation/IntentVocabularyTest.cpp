// The intents' vocabulary: dB texts, error sentences, zone and power choices, the catalogue.
#include "automation/IntentCatalogue.h"
#include "automation/IntentError.h"
#include "automation/IntentOptions.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

// Compares literal inputs with what the intents' free functions return; no application or receiver
// takes part, so each test stands alone. The first two tests cover numbers on their way to text,
// alone and inside an error sentence. The next two separate the exact lookup of stored raw values
// from the forgiving lookup of typed text. The last joins shortcuts to intents by type name and
// fills a summary template.
TEST(IntentDbText, SnapsToHalfDecibelsAndPrintsOneDecimal)
{
    // The value is rounded to the nearest half, ties away from zero: 10.24 is 20.48 halves, so 20
    // and "10.0"; -80.75 is -161.5 halves, so -162 and "-81.0". What rounds to zero from below
    // loses its sign, as -0.1 does.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {10.26, "10.5"}, {10.24, "10.0"}, {0.25, "0.5"}, {-0.25, "-0.5"}, {-80.75, "-81.0"},
        {-40.25, "-40.5"}, {-35.5, "-35.5"}, {0.0, "0.0"}, {-0.1, "0.0"}, {-20.0, "-20.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatIntentDb(c.value), QString::fromLatin1(c.text)) << c.value;

    // A far too loud request is still printed as the number it was.
    EXPECT_EQ(formatIntentDb(1e20), QStringLiteral("1") + QString(20, QLatin1Char('0')) + QStringLiteral(".0"));
    // A minus sign, the 309 whole digits of the largest double, and ".0": no exponent and nothing
    // cut off.
    EXPECT_EQ(formatIntentDb(-std::numeric_limits<double>::max()).size(), 1 + 309 + 2);
}

TEST(IntentErrorSentence, NamesValueAndCap)
{
    // The request comes first and the cap second; swapped arguments would still compile, as both
    // are plain numbers.
    EXPECT_EQ(IntentError::aboveCap(-19.5, -20.0).sentence(),
              QStringLiteral("-19.5 dB is above the volume cap of -20.0 dB."));
    EXPECT_EQ(IntentError::outOfRange(-81.0).sentence(),
              QStringLiteral("-81.0 dB is below the receiver's range."));
    // A number one decimal cannot stand for is written in its shortest exact form, and a
    // zero without a sign, so a sentence never contradicts itself.
    EXPECT_EQ(IntentError::aboveCap(-20.0, -20.2).sentence(), QStringLiteral("-20.0 dB is above the volume cap of -20.2 dB."));
    EXPECT_EQ(IntentError::aboveCap(-0.0, -1.0).sentence(), QStringLiteral("0.0 dB is above the volume cap of -1.0 dB."));
    // In a sentence a number of this size takes the exponent form, while formatIntentDb alone
    // writes every digit.
    EXPECT_EQ(IntentError::outOfRange(-1e308).sentence(), QStringLiteral("-1e+308 dB is below the receiver's range."));
    EXPECT_EQ(IntentError::notReady().sentence(),
              QStringLiteral("Tonewick is still starting. Try again in a moment."));
    // what() holds the same words as sentence(), so code that reads just the C string reports the
    // same text.
    EXPECT_STREQ(IntentError::notReady().what(), "Tonewick is still starting. Try again in a moment.");
    EXPECT_EQ(IntentError::aboveCap(1, 0).name(), QStringLiteral("AboveCap"));
}

TEST(IntentOptions, RawValuesAreExact)
{
    EXPECT_EQ(zoneOptionFromRaw(QStringLiteral("main")), ZoneOption::main);
    EXPECT_EQ(zoneOptionFromRaw(QStringLiteral("zone2")), ZoneOption::zone2);
    // Raw lookup respects case and gives no value for a mismatch, instead of falling back to a
    // default zone.
    EXPECT_EQ(zoneOptionFromRaw(QStringLiteral("Main")), std::nullopt);
    EXPECT_EQ(powerOptionFromRaw(QStringLiteral("standby")), PowerOption::standby);
    // "Off" is the title shown for standby, not its raw value, so it is refused here though typed
    // text accepts it.
    EXPECT_EQ(powerOptionFromRaw(QStringLiteral("off")), std::nullopt);
    EXPECT_EQ(display(ZoneOption::main).title, QStringLiteral("Den"));
    EXPECT_EQ(display(ZoneOption::zone2).subtitle, QStringLiteral("Zone 2"));
    EXPECT_EQ(display(PowerOption::standby).title, QStringLiteral("Off"));
}

TEST(IntentOptions, TypedTextAcceptsTitlesAndSynonyms)
{
    // Case and surrounding spaces don't matter here, so " main zone " and "MAIN" both find the
    // main zone. An unknown word and an empty text alike give no zone.
    const struct {
        const char *text;
        std::optional<ZoneOption> zone;
    } zones[] = {
        {"main", ZoneOption::main}, {"Den", ZoneOption::main}, {" main zone ", ZoneOption::main},
        {"MAIN", ZoneOption::main}, {"zone2", ZoneOption::zone2}, {"Room", ZoneOption::zone2},
        {"zone 2", ZoneOption::zone2}, {"kitchen", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : zones)
        EXPECT_EQ(zoneOptionFromText(QString::fromUtf8(c.text)), c.zone) << c.text;

    // "toggle" names no state to go to, so it yields no value.
    const struct {
        const char *text;
        std::optional<PowerOption> power;
    } powers[] = {
        {"on", PowerOption::on}, {"On", PowerOption::on}, {"off", PowerOption::standby},
        {"standby", PowerOption::standby}, {"Standby", PowerOption::standby}, {"toggle", std::nullopt},
    };
    for (const auto &c : powers)
        EXPECT_EQ(powerOptionFromText(QString::fromUtf8(c.text)), c.power) << c.text;
}

TEST(IntentCatalogue, SixIntentsAndShortcutsInOrder)
{
    // The sizes are asserted, not just expected, because front() below needs a list that isn't
    // empty.
    ASSERT_EQ(intentCatalogue().size(), 6);
    ASSERT_EQ(appShortcuts().size(), 6);
    EXPECT_EQ(appShortcuts().front().intentType, QStringLiteral("SwitchInputIntent"));
    for (const AppShortcutInfo &shortcut : appShortcuts()) {
        const IntentInfo *info = intentInfo(shortcut.intentType);
        // Stops the test before the pointer is read when a shortcut names an intent the catalogue
        // lacks.
        ASSERT_NE(info, nullptr) << shortcut.intentType.toStdString();
        EXPECT_EQ(info->title, shortcut.shortTitle);
    }
    const IntentInfo *volume = intentInfo(QStringLiteral("SetVolumeIntent"));
    ASSERT_NE(volume, nullptr);
    // Keys are matched by name and their values go in as given, so the dB text has to be formatted
    // beforehand.
    EXPECT_EQ(fillTemplate(volume->summary, {{QStringLiteral("zone"), QStringLiteral("Den")},
                                             {QStringLiteral("db"), QStringLiteral("-40.0")}}),
              QStringLiteral("Set Den volume to -40.0 dB"));
}

} // namespace
} // namespace tw
