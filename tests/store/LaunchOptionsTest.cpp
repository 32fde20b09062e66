/*
 * Checks how launch arguments and environment variables become the flags that the rest of the
 * program reads. Each case passes its own argument list and environment to the parser, so the
 * result doesn't depend on how the test program was started. The last test is the exception: it
 * compares a default object with the options of the current process.
 */
#include "store/LaunchOptions.h"

#include <gtest/gtest.h>

using tw::LaunchOptions;

namespace {

// Starts from an empty environment and not from the system's, so a variable set by the surrounding
// test runner can't turn on the test-run flag.
QProcessEnvironment env(std::initializer_list<std::pair<QString, QString>> vars)
{
    QProcessEnvironment e;
    for (const auto &[k, v] : vars)
        e.insert(k, v);
    return e;
}

} // namespace

TEST(LaunchOptions, ParsesWholeArgumentsAndTestRunVariables)
{
    struct Case {
        const char *name;
        QStringList args;
        QProcessEnvironment environment;
        bool mock, readOnly, tests;
    };
    const Case cases[] = {
        {"nothing", {"tonewick"}, env({}), false, false, false},
        {"mock and read-only", {"tonewick", "--mock", "--read-only"}, env({}), true, true, false},
        {"discovery-empty is not mock", {"tonewick", "--mock-discovery-empty"}, env({}), false, false, false},
        {"prefix is not a match", {"tonewick", "--mockery", "--read-only=1"}, env({}), false, false, false},
        {"nothing after -- is a switch", {"tonewick", "--", "--mock", "--read-only"}, env({}), false, false, false},
        {"a value of Qt's is no switch", {"tonewick", "-qwindowtitle", "--mock"}, env({}), false, false, false},
        {"switches before --", {"tonewick", "--read-only", "--", "tonewick://x"}, env({}), false, true, false},
        {"empty bundle path counts", {"tonewick"}, env({{"XCTestBundlePath", ""}}), false, false, true},
        {"configuration path", {"tonewick"}, env({{"XCTestConfigurationFilePath", "/x"}}), false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument is the program name, as in a full argument list, so each case begins
        // with it.
        const LaunchOptions o = LaunchOptions::parse(c.args, c.environment);
        EXPECT_EQ(o.mock, c.mock);
        EXPECT_EQ(o.readOnly, c.readOnly);
        EXPECT_EQ(o.isRunningTests, c.tests);
        // None of the cases asks for these options, so they must stay off, also when --mock is
        // given.
        EXPECT_FALSE(o.dryRunOpen || o.mockSpotifyIdle || o.mockExtraBass || o.mockSurroundAI);
        EXPECT_FALSE(o.mockSignal.has_value());
        EXPECT_FALSE(o.mockAirPlay.has_value());
    }
}

TEST(LaunchOptions, MockAirPlayScenarioComesFromItsOwnArgument)
{
    const LaunchOptions o = LaunchOptions::parse({"tonewick", "--mock", "--mock-airplay=network"}, env({}));
    EXPECT_TRUE(o.mock);
    EXPECT_EQ(o.mockAirPlay, QStringLiteral("network"));
    // Without an equals sign there is no scenario, and the option stays empty instead of holding
    // an empty string.
    EXPECT_EQ(LaunchOptions::parse({"tonewick", "--mock-airplay"}, env({})).mockAirPlay, std::nullopt);
    EXPECT_EQ(LaunchOptions::parse({"tonewick", "--", "--mock-airplay=network"}, env({})).mockAirPlay, std::nullopt);
}

TEST(LaunchOptions, TestRunRuleTakesEitherValue)
{
    LaunchOptions o;
    // With the field at its default, the answer comes from the process's own options; setting the
    // field below is enough to make it true whatever those say.
    EXPECT_EQ(o.isTestRun(), LaunchOptions::current().isRunningTests);
    o.isRunningTests = true;
    EXPECT_TRUE(o.isTestRun());
}
