#pragma once
// What every mode of raop-send shares: log lines on stderr, waits that end on SIGINT or
// SIGTERM, and the session's counters as JSON.

#include "macaudio/AudioForwardingLink.h"
#include "macaudio/RAOPError.h"
#include "macaudio/RAOPStats.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <signal.h>

namespace tw::tools {

// One line on stderr; safe from any thread.
void logLine(const QString &line);

// The user's sentence of an error that a task threw.
QString sentenceOf(const std::exception_ptr &error);

QJsonObject statsJSON(const RAOPStats &stats);

// Blocks SIGINT, SIGTERM and the wake signal in this thread and every thread started after it
// (call it first in main), so that only waitFor takes them; returns the stop signals.
sigset_t blockToolSignals();

// Makes the main thread's waitFor look again at what it waits for; safe from any thread.
void wakeMainThread();

// How a session ended by itself, if it did: set from the session's threads.
class SessionEnd {
public:
    void watch(AudioForwardingLink &link)
    {
        link.setOnEnded([this](const RAOPError &error) {
            {
                std::lock_guard guard(mutex_);
                error_ = error;
            }
            wakeMainThread();
        });
    }
    std::optional<RAOPError> error() const
    {
        std::lock_guard guard(mutex_);
        return error_;
    }
    bool hasEnded() const { return error().has_value(); }

private:
    mutable std::mutex mutex_;
    std::optional<RAOPError> error_;
};

namespace detail {
// Sleeps until a stop signal, a wake-up or the deadline (none: no deadline); the signal taken,
// or 0 at the deadline.
int waitForSignal(const sigset_t &stopSignals, std::optional<std::chrono::steady_clock::time_point> deadline);
} // namespace detail

// Waits up to `wait` seconds (infinity: no bound), or until done() holds, asleep in between:
// done() is looked at again only when a thread wakes this one. True when SIGINT or SIGTERM came.
template <typename Done>
bool waitFor(double wait, const sigset_t &stopSignals, Done done)
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (std::isfinite(wait))
        deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait));
    while (!done()) {
        const int signal = detail::waitForSignal(stopSignals, deadline);
        if (signal == 0)
            return false;
        if (sigismember(&stopSignals, signal))
            return true;
    }
    return false;
}

} // namespace tw::tools
