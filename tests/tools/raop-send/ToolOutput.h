#pragma once
// What every mode of raop-send shares: log lines on stderr, waits that end on SIGINT or
// SIGTERM, and the session's counters as JSON.

#include "macaudio/AudioForwardingLink.h"
#include "macaudio/RAOPError.h"
#include "macaudio/RAOPStats.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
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

// How a session ended by itself, if it did: set from the session's threads.
class SessionEnd {
public:
    void watch(AudioForwardingLink &link)
    {
        link.setOnEnded([this](const RAOPError &error) {
            std::lock_guard guard(mutex_);
            error_ = error;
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

} // namespace tw::tools
