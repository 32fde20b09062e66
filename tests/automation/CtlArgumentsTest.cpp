// tonewickctl's argument parsing: each command becomes one interface call, or a usage error.
#include "automation/AutomationBus.h"
#include "automation/CtlArguments.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Splits on spaces with no notion of quotes, so a name such as "HDMI 1" arrives as two words and
// parseCtlArguments has to join them again. Runs of spaces add no empty words.
QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(CtlArguments, CommandsBecomeInterfaceCalls)
{
    // A zone may be given by id or by name: "den" yields main, "Room" yields zone2, and main is
    // used when no zone is named. A bare volume falls back to -40 dB, "Off" becomes standby, and
    // -.5 is read as a number although it starts with a dash. SetSoundMode and the list calls
    // carry no zone.
    const struct {
        const char *line;
        const char *method;
        QVariantList arguments;
    } cases[] = {
        {"power on", "SetPower", {QStringLiteral("on"), QStringLiteral("main")}},
        {"power Off --zone Room", "SetPower", {QStringLiteral("standby"), QStringLiteral("zone2")}},
        {"power standby --zone=zone2", "SetPower", {QStringLiteral("standby"), QStringLiteral("zone2")}},
        {"volume -30", "SetVolume", {-30.0, QStringLiteral("main")}},
        {"volume -- -30.5", "SetVolume", {-30.5, QStringLiteral("main")}},
        {"volume -z den -.5", "SetVolume", {-0.5, QStringLiteral("main")}},
        {"volume", "SetVolume", {-40.0, QStringLiteral("main")}},
        {"mute", "Mute", {true, QStringLiteral("main")}},
        {"mute false --zone zone2", "Mute", {false, QStringLiteral("zone2")}},
        {"unmute", "Mute", {false, QStringLiteral("main")}},
        {"input HDMI 1", "SwitchInput", {QStringLiteral("HDMI 1"), QStringLiteral("main")}},
        {"sound-mode 2ch Stereo", "SetSoundMode", {QStringLiteral("2ch Stereo")}},
        {"scene Movie night", "RunScene", {QStringLiteral("Movie night")}},
        {"list inputs", "SuggestedInputs", {}},
        {"list sound-modes --match stereo", "SoundModesMatching", {QStringLiteral("stereo")}},
        {"list scenes -m x", "ScenesMatching", {QStringLiteral("x")}},
    };
    for (const auto &c : cases) {
        const CtlParseResult result = parseCtlArguments(words(c.line));
        // The assertion ends the test at the first line that fails to parse, so the request of a
        // failed result is not compared.
        ASSERT_TRUE(result.ok) << c.line << ": " << result.error.toStdString();
        EXPECT_EQ(result.request.method, QString::fromLatin1(c.method)) << c.line;
        EXPECT_EQ(result.request.arguments, c.arguments) << c.line;
    }
}

TEST(CtlArguments, UsageErrors)
{
    // Several lines are near misses of valid ones: "unmute false" is refused although "mute false"
    // works, --zone is refused where the call has no zone argument (sound-mode, list), --match is
    // refused outside list, and "--loud" is an unknown option, not a volume.
    const char *lines[] = {
        "", "power", "power toggle", "power on --zone kitchen", "volume loud", "volume -30 -20",
        "volume --zone", "volume --loud", "mute maybe", "unmute false", "input", "sound-mode x --zone zone2",
        "list", "list speakers", "list inputs --zone main", "input x --match y", "dance",
    };
    for (const char *line : lines) {
        const CtlParseResult result = parseCtlArguments(words(line));
        EXPECT_FALSE(result.ok) << line;
        EXPECT_FALSE(result.error.isEmpty()) << line;
    }
}

// One call goes to one zone: a second --zone is refused by name, in whichever spelling, and
// never taken for the first.
TEST(CtlArguments, ASecondZoneIsRefused)
{
    // The message quotes the values as typed ("Room", not zone2) but names the option in its long
    // form even when -z or -m was used. Repeating the same value is refused too.
    const struct {
        const char *line;
        const char *error;
    } cases[] = {
        {"volume -30 --zone main --zone zone2", "--zone is given twice (\"main\", then \"zone2\"); give it once."},
        {"power on -z Room --zone=main", "--zone is given twice (\"Room\", then \"main\"); give it once."},
        {"mute --zone zone2 --zone zone2", "--zone is given twice (\"zone2\", then \"zone2\"); give it once."},
        {"input TV --zone=main -z main", "--zone is given twice (\"main\", then \"main\"); give it once."},
        {"list scenes --match Eve -m Morn", "--match is given twice (\"Eve\", then \"Morn\"); give it once."},
    };
    for (const auto &c : cases) {
        const CtlParseResult result = parseCtlArguments(words(c.line));
        EXPECT_FALSE(result.ok) << c.line;
        EXPECT_EQ(result.error, QString::fromUtf8(c.error)) << c.line;
    }
}

TEST(CtlArguments, HelpShowsSummariesAndPhrases)
{
    EXPECT_EQ(parseCtlArguments(words("--help")).request.kind, CtlRequest::Kind::help);
    EXPECT_EQ(parseCtlArguments(words("volume --help")).request.kind, CtlRequest::Kind::help);
    // Help wins over version even when it comes second, and either one wins over a command on the
    // same line.
    EXPECT_EQ(parseCtlArguments(words("--version --help")).request.kind, CtlRequest::Kind::help);
    EXPECT_EQ(parseCtlArguments(words("--version")).request.kind, CtlRequest::Kind::version);
    EXPECT_EQ(parseCtlArguments(words("mute --version")).request.kind, CtlRequest::Kind::version);
    const QString help = ctlHelpText();
    EXPECT_TRUE(help.contains(QStringLiteral("Set <Zone> volume to <Volume (dB)> dB")));
    EXPECT_TRUE(help.contains(QStringLiteral("\"Switch Den to {input} in Tonewick\"")));
}

TEST(AutomationBus, ErrorNamesFromCodes)
{
    EXPECT_EQ(AutomationBus::errorNameForCode(QStringLiteral("read_only")), QStringLiteral("ReadOnly"));
    EXPECT_EQ(AutomationBus::errorNameForCode(QStringLiteral("unknown_name")), QStringLiteral("UnknownName"));
    EXPECT_EQ(AutomationBus::errorNameForCode(QStringLiteral("")), QStringLiteral("Failed"));
    // A D-Bus error name element may hold just ASCII letters, digits and underscores and may not
    // start with a digit. So the dash and the accented letter are dropped and an E goes in front:
    // "9x-é" gives "E9x".
    EXPECT_EQ(AutomationBus::errorNameForCode(QStringLiteral("9x-é")), QStringLiteral("E9x"));
}

} // namespace
} // namespace tw
