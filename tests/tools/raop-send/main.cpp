// raop-send: a test and benchmark tool that plays a WAV file on an AirPlay receiver through
// the app's own AirPlay sender. It skips the volume safety: for test receivers only.

#include "BufferSource.h"
#include "WavFile.h"
#include "macaudio/RAOPSender.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <signal.h>

using namespace tw;

namespace {

constexpr double kConnectTimeout = 5.0;

const char kUsage[] =
    "usage: raop-send [--lead-in S] [--tail S] HOST PORT FILE.wav\n"
    "\n"
    "Plays FILE.wav (16-bit stereo 44100 Hz PCM) on the AirPlay receiver at HOST (dotted IPv4)\n"
    "and PORT: silence for the lead-in (default 1 s), the file, silence for the tail (default\n"
    "2 s), then TEARDOWN. Log lines go to stderr; the session's counters to stdout as JSON.\n"
    "Exit 0 after a clean stop (also on SIGINT/SIGTERM), 1 when the connect fails or the\n"
    "session ends by itself, 2 for bad arguments or an unsupported file.\n"
    "\n"
    "This tool skips Tonewick's volume safety: use it with test receivers only, never with\n"
    "an amplifier whose volume you have not set low yourself.\n";

std::mutex logMutex;

void logLine(const QString &line)
{
    std::lock_guard guard(logMutex);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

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

// Waits up to `wait` seconds, or until done() holds; true when SIGINT or SIGTERM came.
template <typename Done>
bool waitFor(double wait, const sigset_t &stopSignals, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        const timespec slice{0, 10'000'000};
        if (sigtimedwait(&stopSignals, nullptr, &slice) > 0)
            return true;
    }
    return false;
}

QByteArray statsJSON(const RAOPStats &s)
{
    QJsonObject o{{"packetsSent", s.packetsSent},
                  {"retransmitted", s.retransmitted},
                  {"resendRequests", s.resendRequests},
                  {"timingRequests", s.timingRequests},
                  {"syncsSent", s.syncsSent},
                  {"silentFramesPadded", s.silentFramesPadded},
                  {"catchUpSkips", s.catchUpSkips},
                  {"latencyFrames", qint64(s.latencyFrames)},
                  {"lastTimingRequestAge", s.lastTimingRequestAge ? QJsonValue(*s.lastTimingRequestAge) : QJsonValue()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    // Signals are taken by waiting for them, so no worker thread is ever interrupted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Options options;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--lead-in") || arg == QLatin1String("--tail")) {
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
    auto source = std::make_shared<tools::BufferSource>(std::move(wav->samples));

    auto sender = std::make_shared<RAOPSender>(RAOPEndpoint{options.host, options.port, {}}, &logLine);
    std::mutex endedMutex;
    std::optional<RAOPError> ended;
    sender->setOnEnded([&](const RAOPError &error) {
        std::lock_guard guard(endedMutex);
        ended = error;
    });
    auto hasEnded = [&] {
        std::lock_guard guard(endedMutex);
        return ended.has_value();
    };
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
    std::printf("%s\n", statsJSON(sender->currentStats()).constData());
    std::fflush(stdout);
    std::lock_guard guard(endedMutex);
    if (ended && !interrupted) {
        logLine(ended->errorDescription());
        return 1;
    }
    return 0;
}
