// Time from a capture's start to the first frame with signal that its reader gets, against the
// sound server that PULSE_SERVER names while something plays there. Each round starts a new
// capture, reads it as the AirPlay sender does (352 frames every 8 ms) and stops it; the times
// go to stdout, one line per round, in seconds.
//
//   capture_start ROUNDS

#include "macaudio/SystemAudioCapture.h"
#include "platform/PrivateSinkRouting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// About -50 dBFS: anything the player plays is far above it, and silence is 0.
constexpr int kSignal = 100;

QCoro::Task<void> startCapture(tw::SystemAudioCapture *capture)
{
    co_await capture->start();
}

// Seconds from the call of start to the first frame with signal, or -1 after 5 s without.
double oneRound()
{
    tw::SystemAudioCapture capture({});
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(startCapture(&capture));
    capture.fadeIn(0);
    std::vector<qint16> packet(2 * 352);
    double first = -1;
    while (first < 0 && clock.elapsed() < 5000) {
        const int frames = capture.read(packet, 352);
        for (int i = 0; i < 2 * frames; ++i)
            if (std::abs(packet[i]) > kSignal) {
                first = clock.nsecsElapsed() / 1e9;
                break;
            }
        QThread::msleep(8);
    }
    capture.stop();
    return first;
}

bool routingGone()
{
    tw::PulseConnection connection("tw.bench.check");
    std::vector<tw::PulseConnection::Sink> sinks;
    if (connection.connect(QStringLiteral("bench")) != 0 || connection.sinks(QString(), &sinks) != 0)
        return false;
    for (const auto &sink : sinks)
        if (sink.name == QLatin1String(tw::kPrivateSinkName))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    for (int round = 0; round < rounds; ++round) {
        std::printf("%.4f\n", oneRound());
        std::fflush(stdout);
        // The release runs on the sound server's queue: the next round starts once it is done.
        for (int i = 0; i < 250 && !routingGone(); ++i)
            QThread::msleep(20);
        QThread::msleep(300);
    }
    return 0;
}
