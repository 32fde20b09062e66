/*
 * Turns raop-send's command line into one ToolCommand: the options for playing a file, those for a
 * live mode, a request for help or a usage error. parseArguments walks the arguments once and
 * checks the positional ones after the walk, since options may stand before or after them. An
 * error is printed where it is found, so UsageError needs to carry no text. statusWithoutMode then
 * gives the exit status for the commands that run no mode.
 */
#include "ToolOptions.h"

#include "ToolOutput.h"

#include <QStringList>

#include <cmath>
#include <cstdio>

namespace tw::tools {

namespace {

// The defaults quoted here are plain text: a changed default, such as the 10 seconds in
// LiveOptions, must be changed here too.
const char kUsage[] =
    "usage: raop-send [--lead-in S] [--tail S] HOST PORT FILE.wav\n"
    "       raop-send --resolve HOST [--name NAME]\n"
    "       raop-send --live HOST [--name NAME] [--seconds S]\n"
    "\n"
    "Plays FILE.wav (16-bit stereo 44100 Hz PCM) on the AirPlay receiver at HOST (dotted IPv4)\n"
    "and PORT: silence for the lead-in (default 1 s), the file, silence for the tail (default\n"
    "2 s), then TEARDOWN. Log lines go to stderr; the session's counters to stdout as JSON.\n"
    "Exit 0 after a clean stop (also on SIGINT/SIGTERM), 1 when the connect fails or the\n"
    "session ends by itself, 2 for bad arguments or an unsupported file.\n"
    "\n"
    "--resolve finds the AirPlay service of the receiver at HOST (a name or dotted IPv4,\n"
    "optionally with :port) over mDNS, preferring services named ...@NAME, and prints it as\n"
    "JSON (host, port, serviceName); on failure the reason goes to stderr, exit 1.\n"
    "--live does what Tonewick does when it sends the desktop's sound: resolve, connect, start\n"
    "with silence, capture the desktop (its speakers fall silent meanwhile), fade in over\n"
    "1.5 s, stream for S seconds (default 10), stop, and print the session's and the capture's\n"
    "counters as JSON.\n"
    "\n"
    "This tool skips Tonewick's volume safety: use it with test receivers only, never with\n"
    "an amplifier whose volume you have not set low yourself.\n";

// Returns a ToolCommand so that a failed check can report and leave parseArguments in one return
// statement.
ToolCommand usageError(const QString &message)
{
    logLine(QStringLiteral("raop-send: ") + message);
    std::fputs(kUsage, stderr);
    return UsageError{};
}

std::optional<double> seconds(const char *text)
{
    bool ok = false;
    const double value = QString::fromLocal8Bit(text).toDouble(&ok);
    // Accepts 0 to 86400 (one day), both included. The finite test is needed because NaN is
    // neither below 0 nor above 86400 and would pass the two comparisons.
    if (!ok || !std::isfinite(value) || value < 0 || value > 86400)
        return std::nullopt;
    return value;
}

} // namespace

ToolCommand parseArguments(int argc, char **argv)
{
    FileOptions options;
    LiveOptions live;
    bool liveMode = false;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Help ends the walk at once, so mistakes after it go unreported, while one before it has
        // already returned an error.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return ShowHelp{};
        if (arg == QLatin1String("--resolve") || arg == QLatin1String("--live") || arg == QLatin1String("--name")) {
            if (i + 1 >= argc)
                return usageError(arg + QStringLiteral(" needs a value"));
            // The next argument is taken as the value even if it starts with dashes, and the
            // increment keeps the loop from reading it again.
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (arg == QLatin1String("--name")) {
                live.name = value;
            } else {
                // Also refuses the same option given twice, as in --live A --live B.
                if (liveMode)
                    return usageError(QStringLiteral("--resolve and --live exclude each other"));
                liveMode = true;
                live.mode = arg == QLatin1String("--live") ? LiveOptions::Mode::live : LiveOptions::Mode::resolve;
                live.host = value;
            }
        } else if (arg == QLatin1String("--seconds")) {
            // The bound is tested before argv[i + 1] is parsed, so a missing value and a bad one
            // give the same error.
            const auto value = i + 1 < argc ? seconds(argv[i + 1]) : std::nullopt;
            if (!value)
                return usageError(arg + QStringLiteral(" needs a number of seconds"));
            live.seconds = *value;
            ++i;
        } else if (arg == QLatin1String("--lead-in") || arg == QLatin1String("--tail")) {
            const auto value = i + 1 < argc ? seconds(argv[i + 1]) : std::nullopt;
            if (!value)
                return usageError(arg + QStringLiteral(" needs a number of seconds"));
            (arg == QLatin1String("--tail") ? options.tail : options.leadIn) = *value;
            ++i;
        } else if (arg.startsWith(QLatin1String("--"))) {
            // Only two dashes mark an option; an argument such as -5 counts as positional.
            return usageError(QStringLiteral("unknown option ") + arg);
        } else {
            positional << arg;
        }
    }
    // The host came with the mode's option, so nothing positional may be left.
    if (liveMode) {
        if (!positional.isEmpty())
            return usageError(QStringLiteral("unexpected ") + positional.join(QLatin1Char(' ')));
        return live;
    }
    if (positional.size() != 3)
        return usageError(QStringLiteral("expected HOST PORT FILE.wav"));
    bool portOK = false;
    const uint port = positional[1].toUInt(&portOK);
    // The port is checked as a uint before it is narrowed: 65536 would otherwise wrap to 0 in a
    // quint16.
    if (!portOK || port == 0 || port > 65535)
        return usageError(QStringLiteral("bad port ") + positional[1]);
    // Filled by position: lead-in, tail, host, port, file.
    return FileOptions{options.leadIn, options.tail, positional[0], quint16(port), positional[2]};
}

std::optional<int> statusWithoutMode(const ToolCommand &command)
{
    if (std::holds_alternative<ShowHelp>(command)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // usageError has already printed the message and the usage text.
    if (std::holds_alternative<UsageError>(command))
        return 2;
    // No status means that the command holds a mode to run.
    return std::nullopt;
}

} // namespace tw::tools
