#pragma once
// LaunchOptions: the launch switches of the process (fixture mode, read-only mode, test runs
// and the fixture variants), parsed once from the arguments and the environment.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

struct LaunchOptions {
    bool mock = false;
    bool readOnly = false;
    bool dryRunOpen = false;
    bool mockSpotifyIdle = false;
    bool mockExtraBass = false;
    bool mockSurroundAI = false;
    std::optional<QString> mockSignal;
    std::optional<QString> mockAirPlay;
    bool isRunningTests = false;

    // The process-wide value: computed on first use from the process's arguments and
    // environment, then kept. Safe to read from any thread.
    static const LaunchOptions &current();

    // The parse behind current(): whole-element matches among the switches of the command
    // line (none after "--"), presence of the test-run variables (an empty value counts).
    static LaunchOptions parse(const QStringList &arguments, const QProcessEnvironment &environment);

    // The process's argument list (also before a QCoreApplication exists).
    static QStringList processArguments();
    // Tonewick's switches and links in an argument list that starts with the program's name,
    // as the command line's parser reads them: Qt's options and whatever follows "--" are none.
    static QStringList switchesOf(const QStringList &programAndArguments);

    // The test-run rule: this value or the process-wide one marks a test run.
    bool isTestRun() const;

    friend bool operator==(const LaunchOptions &, const LaunchOptions &) = default;
};

inline constexpr auto kMockArgument = "--mock";
inline constexpr auto kReadOnlyArgument = "--read-only";
// "--mock-airplay=<scenario>": in fixture mode, the sending back end's script (network,
// refused, takeover, …), so that every look of the computer-audio row can be reached.
inline constexpr auto kMockAirPlayPrefix = "--mock-airplay=";
inline constexpr auto kMockDiscoveryEmptyArgument = "--mock-discovery-empty";
// Window switches, carried out at launch and when a later launch hands them over.
inline constexpr auto kSettingsArgument = "--settings";
inline constexpr auto kSpotifyArgument = "--spotify";
inline constexpr auto kTestConfigurationVariable = "XCTestConfigurationFilePath";
inline constexpr auto kTestBundleVariable = "XCTestBundlePath";

} // namespace tw
