/*
 * Holds the main thread asleep in signal waits until a stop signal, a wake-up from another thread
 * or a deadline, and turns errors and counters into text and JSON. blockToolSignals must run
 * first: it blocks the three signals and records the thread that wakeMainThread later targets.
 * Because the signals are blocked, they stay pending until waitForSignal takes them, so a wake-up
 * sent just before the wait is not lost.
 */
#include "ToolOutput.h"

#include <QJsonValue>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace tw::tools {
namespace {

std::mutex logMutex;
// Sent to the main thread alone (never to the process: a thread that had not blocked it
// would end the process).
constexpr int kWakeSignal = SIGUSR1;
pthread_t mainThread;

} // namespace

sigset_t blockToolSignals()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, kWakeSignal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    mainThread = pthread_self();
    // The wake signal is left out of the returned set, so a caller can tell a stop from a wake-up
    // by membership.
    sigset_t stop = blocked;
    sigdelset(&stop, kWakeSignal);
    return stop;
}

void wakeMainThread() { pthread_kill(mainThread, kWakeSignal); }

int detail::waitForSignal(const sigset_t &stopSignals, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    sigset_t taken = stopSignals;
    sigaddset(&taken, kWakeSignal);
    for (;;) {
        int signal;
        if (deadline) {
            // Worked out afresh on each pass, so a wait cut short by EINTR does not push the
            // deadline back.
            const auto left = *deadline - std::chrono::steady_clock::now();
            if (left <= left.zero())
                return 0;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // With 2.5 s left, 2500000000 ns splits into 2 s and 500000000 ns, which keeps the
            // nanosecond part below one second.
            const timespec slice{time_t(ns / 1000000000), long(ns % 1000000000)};
            signal = sigtimedwait(&taken, nullptr, &slice);
        } else {
            signal = sigwaitinfo(&taken, nullptr);
        }
        if (signal > 0)
            return signal;
        if (errno == EAGAIN)
            return 0;
        // EINTR: wait on
    }
}

void logLine(const QString &line)
{
    std::lock_guard guard(logMutex);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

QString sentenceOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QJsonObject statsJSON(const RAOPStats &s)
{
    return QJsonObject{{"packetsSent", s.packetsSent},
                       {"retransmitted", s.retransmitted},
                       {"resendRequests", s.resendRequests},
                       {"timingRequests", s.timingRequests},
                       {"syncsSent", s.syncsSent},
                       {"silentFramesPadded", s.silentFramesPadded},
                       {"catchUpSkips", s.catchUpSkips},
                       {"latencyFrames", qint64(s.latencyFrames)},
                       {"lastTimingRequestAge",
                        s.lastTimingRequestAge ? QJsonValue(*s.lastTimingRequestAge) : QJsonValue()}};
}

} // namespace tw::tools
