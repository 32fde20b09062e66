// raop-send: a test and benchmark tool that plays a WAV file on an AirPlay receiver through
// the app's own AirPlay sender. It skips the volume safety: for test receivers only.

#include "BufferSource.h"
#include "LiveModes.h"
#include "ToolOutput.h"
#include "WavFile.h"
#include "macaudio/RAOPSender.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <optional>
#include <signal.h>

using namespace tw;
using namespace tw::tools;

namespace {

constexpr double kConnectTimeout = 5.0;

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

int usageError(const QString &message)
{
    logLine(QStringLiteral("raop-send: ") + message);
    std::fputs(kUsage, stderr);
    return 2;
}

std::optional<double> seconds(const char *text)
{
    bool ok = false;
    const double value = QString::fromLocal8Bit(text).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 86400)
        return std::nullopt;
    return value;
}

struct Options {
    double leadIn = 1.0;
    double tail = 2.0;
    QString host;
    quint16 port = 0;
    QString file;
};

} // namespace

int main(int argc, char **argv)
{
    // Signals are taken by waiting for them, so no worker thread is ever interrupted.
    const sigset_t stopSignals = blockToolSignals();

    Options options;
    LiveOptions live;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--resolve") || arg == QLatin1String("--live") || arg == QLatin1String("--name")) {
            if (i + 1 >= argc)
                return usageError(arg + QStringLiteral(" needs a value"));
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (arg == QLatin1String("--name")) {
                live.name = value;
            } else {
                if (live.mode != LiveOptions::Mode::none)
                    return usageError(QStringLiteral("--resolve and --live exclude each other"));
                live.mode = arg == QLatin1String("--live") ? LiveOptions::Mode::live : LiveOptions::Mode::resolve;
                live.host = value;
            }
        } else if (arg == QLatin1String("--seconds")) {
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
            return usageError(QStringLiteral("unknown option ") + arg);
        } else {
            positional << arg;
        }
    }
    if (live.mode != LiveOptions::Mode::none) {
        if (!positional.isEmpty())
            return usageError(QStringLiteral("unexpected ") + positional.join(QLatin1Char(' ')));
        return runLiveMode(argc, argv, live, stopSignals);
    }
    if (positional.size() != 3)
        return usageError(QStringLiteral("expected HOST PORT FILE.wav"));
    bool portOK = false;
    const uint port = positional[1].toUInt(&portOK);
    if (!portOK || port == 0 || port > 65535)
        return usageError(QStringLiteral("bad port ") + positional[1]);
    options = {options.leadIn, options.tail, positional[0], quint16(port), positional[2]};

    QString wavError;
    auto wav = tools::readWavFile(options.file, &wavError);
    if (!wav) {
        logLine(QStringLiteral("raop-send: ") + wavError);
        return 2;
    }
    auto source = std::make_shared<tools::BufferSource>(wav->samples, wav->storage, &wakeMainThread);

    auto sender = std::make_shared<RAOPSender>(RAOPEndpoint{options.host, options.port, {}}, &logLine);
    SessionEnd end;
    end.watch(*sender);
    const auto hasEnded = [&end] { return end.hasEnded(); };
    try {
        sender->connect(kConnectTimeout);
    } catch (const RAOPError &error) {
        logLine(error.errorDescription());
        return 1;
    }

    sender->start(nullptr);
    bool interrupted = waitFor(options.leadIn, stopSignals, hasEnded);
    if (!interrupted && !hasEnded()) {
        sender->replaceSource(source);
        interrupted = waitFor(INFINITY, stopSignals, [&] { return hasEnded() || source->finished(); });
        sender->replaceSource(nullptr);
    }
    if (!interrupted && !hasEnded())
        interrupted = waitFor(options.tail, stopSignals, hasEnded);
    sender->setOnEnded(nullptr);
    sender->stop();
    std::printf("%s\n", QJsonDocument(statsJSON(sender->currentStats())).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    if (const auto ended = end.error(); ended && !interrupted) {
        logLine(ended->errorDescription());
        return 1;
    }
    return 0;
}
