// The command line's one parser: what a launch hands on, and which start options a running
// Tonewick declines from a later launch.
#include "store/LaunchCommandLine.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tw;

// The expected lists show what is dropped on the way: Qt's options together with their values, and
// the -- marker itself. A link is known by its scheme in either letter case and is handed on as
// typed. A refused launch still carries the switches read before the refusal, so a caller has to
// look at the kind and not at whether the list is empty.
TEST(LaunchCommandLine, HandsOnOnlyTonewicksSwitchesAndLinks)
{
    const struct {
        const char *name;
        QStringList arguments;
        QStringList handedOn;
        LaunchCommand::Kind kind;
    } cases[] = {
        {"Qt's options stay Qt's", {"-style", "Fusion", "--settings", "--reverse"}, {"--settings"},
         LaunchCommand::Kind::run},
        {"a link after -- is a link", {"--spotify", "--", "TONEWICK://x"}, {"--spotify", "TONEWICK://x"},
         LaunchCommand::Kind::run},
        {"a switch after -- is refused", {"--", "--mock", "--mock-airplay=bogus"}, {}, LaunchCommand::Kind::refused},
        {"a word is refused", {"--settings", "word"}, {"--settings"}, LaunchCommand::Kind::refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchCommand command = readLaunchCommand(c.arguments);
        EXPECT_EQ(command.arguments, c.handedOn);
        EXPECT_EQ(command.kind, c.kind);
    }
    // The error quotes the first argument that is out of place, so the user can see which word to
    // move or remove.
    EXPECT_EQ(readLaunchCommand({"--", "--mock"}).error,
              QStringLiteral("\u201C--mock\u201D follows \u201C--\u201D, where only a tonewick:// link may stand."));
    // A repeated Qt option takes its last value, so xcb replaces offscreen. The display is read
    // whether it is written with one dash or two, and its value is the argument after it.
    const LaunchCommand qt = readLaunchCommand({"-platform", "offscreen", "--display", ":7", "-platform", "xcb"});
    EXPECT_EQ(qt.platform, QStringLiteral("xcb"));
    EXPECT_EQ(qt.display, QStringLiteral(":7"));
}

// The fixture variants mean something only in fixture mode: without --mock they are refused
// by name, after every other refusal and never before --help or --version.
TEST(LaunchCommandLine, FixtureVariantsNeedFixtureMode)
{
    // Whether --mock is there can be judged only after the whole list has been read, since it may
    // follow the variants it permits. A variant given twice is named once in the error, in the
    // order of first appearance, and the verb changes from needs to need when two are named.
    const struct {
        const char *name;
        QStringList arguments;
        LaunchCommand::Kind kind;
        QString error;
    } cases[] = {
        {"a scenario alone", {"--mock-airplay=ok"}, LaunchCommand::Kind::refused, "--mock-airplay=ok needs --mock."},
        {"an empty search alone", {"--settings", "--mock-discovery-empty"}, LaunchCommand::Kind::refused,
         "--mock-discovery-empty needs --mock."},
        {"both, each named once", {"--mock-discovery-empty", "--read-only", "--mock-airplay=busy", "--mock-discovery-empty"},
         LaunchCommand::Kind::refused, "--mock-discovery-empty and --mock-airplay=busy need --mock."},
        {"--mock after them", {"--mock-airplay=ok", "--mock-discovery-empty", "--mock"}, LaunchCommand::Kind::run, {}},
        {"a link after -- is no --mock", {"--mock-airplay=ok", "--", "tonewick://x"}, LaunchCommand::Kind::refused,
         "--mock-airplay=ok needs --mock."},
        {"an unknown option comes first", {"--mock-airplay=ok", "--bogus"}, LaunchCommand::Kind::refused,
         "unknown option \u201C--bogus\u201D."},
        {"help comes first", {"--mock-airplay=ok", "--help"}, LaunchCommand::Kind::help, {}},
        {"the version comes first", {"--mock-discovery-empty", "--version"}, LaunchCommand::Kind::version, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchCommand command = readLaunchCommand(c.arguments);
        EXPECT_EQ(command.kind, c.kind);
        // Launches that run, show help or show the version must leave the error empty, so this
        // comparison matters for the cases without a refusal too.
        EXPECT_EQ(command.error, c.error);
    }
}

// The comparison goes one way: a later launch is declined for an option it asks for and the
// running one lacks, while options that only the running one has are no obstacle. A plain launch
// is therefore taken by a read-only run. For the scenario the value counts as well, and of two
// scenarios the last one holds: a run started with busy and then network declines busy.
TEST(LaunchCommandLine, RunningTonewickDeclinesStartOptionsItLacks)
{
    const struct {
        const char *name;
        QStringList running;
        QStringList later;
        QString declined; // empty: taken
    } cases[] = {
        {"read-only into a writable run", {}, {"--read-only"},
         "Tonewick is already running without --read-only; quit it first."},
        {"read-only into a writable fixture run", {"--mock"}, {"--mock", "--read-only"},
         "Tonewick is already running without --read-only; quit it first."},
        {"fixture mode into a real run", {}, {"--mock", "--settings"},
         "Tonewick is already running without --mock; quit it first."},
        {"another scenario", {"--mock", "--mock-airplay=busy"}, {"--mock", "--mock-airplay=network"},
         "Tonewick is already running without --mock-airplay=network; quit it first."},
        {"the last scenario counts", {"--mock-airplay=busy", "--mock-airplay=network"}, {"--mock-airplay=busy"},
         "Tonewick is already running without --mock-airplay=busy; quit it first."},
        {"several", {}, {"--read-only", "--mock", "--mock-discovery-empty"},
         "Tonewick is already running without --read-only, --mock and --mock-discovery-empty; quit it first."},
        {"the same modes", {"--mock", "--read-only", "--mock-airplay=busy"},
         {"--mock", "--read-only", "--mock-airplay=busy"}, {}},
        {"fixture mode alone into a fixture run with variants", {"--mock", "--mock-discovery-empty"}, {"--mock"}, {}},
        {"window switches and links", {}, {"--settings", "--spotify", "tonewick://spotify-callback"}, {}},
        {"nothing asked", {"--read-only"}, {}, {}},
        {"no option after --", {}, {"--", "--read-only"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The running side is a parsed command and the later side is the raw argument list. Some
        // running lists here name a variant without --mock; that makes their kind refused, but
        // their options are still compared.
        EXPECT_EQ(startOptionsNotTaken(readLaunchCommand(c.running), c.later), c.declined);
    }
}

// A fixture run takes only launches that ask for fixture mode too: whatever else a launch
// without --mock asks (nothing, a window, a link, read-only mode), it was meant for the real
// receiver.
TEST(LaunchCommandLine, FixtureRunDeclinesEveryLaunchWithoutMock)
{
    // This sentence says with --mock where the other refusals say without, because here the
    // running Tonewick has the mode that the later launch lacks.
    const QString withMock = QStringLiteral("Tonewick is already running with --mock; quit it first.");
    const QStringList running[] = {{"--mock"}, {"--mock", "--read-only", "--mock-airplay=busy"}};
    // The last launch holds --mock only after --, where it is no switch, so it counts as a launch
    // without fixture mode. The read-only launch gets the same sentence even from a run that is
    // read-only itself.
    const QStringList later[] = {
        {}, {"--settings"}, {"--spotify"}, {"tonewick://spotify-callback?code=x"}, {"--read-only"},
        {"--", "--mock"},
    };
    for (const QStringList &run : running) {
        for (const QStringList &launch : later) {
            SCOPED_TRACE((run.join(QLatin1Char(' ')) + QStringLiteral(" | ") + launch.join(QLatin1Char(' '))).toStdString());
            EXPECT_EQ(startOptionsNotTaken(readLaunchCommand(run), launch), withMock);
        }
    }
}
