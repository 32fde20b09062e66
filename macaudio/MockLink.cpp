/*
 * Stands in for a streaming session by keeping its source, callback and flags under a mutex, so
 * tests can read them while another thread stops the link.
 */
#include "macaudio/MockLink.h"

#include <chrono>
#include <thread>

namespace tw {

// The packet count a streaming fixture link reports.
static constexpr qint64 kMockPacketsSent = 125;

RAOPStats MockLink::currentStats() const
{
    RAOPStats stats;
    // Falls back to 0 once the link is stopped.
    stats.packetsSent = streaming_ ? kMockPacketsSent : 0;
    return stats;
}

AudioForwardingLink::EndedAction MockLink::onEnded() const
{
    std::lock_guard lock(mutex_);
    return onEnded_;
}

void MockLink::setOnEnded(EndedAction action)
{
    std::lock_guard lock(mutex_);
    onEnded_ = std::move(action);
}

void MockLink::start(std::shared_ptr<RAOPAudioSource> source)
{
    std::lock_guard lock(mutex_);
    streaming_ = true;
    source_ = std::move(source);
}

void MockLink::replaceSource(std::shared_ptr<RAOPAudioSource> source)
{
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

void MockLink::stop()
{
    // The wait comes before the lock, so a slow stop doesn't block other callers; until it is
    // over, the link still counts as streaming.
    if (stopDelay_ > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(stopDelay_));
    std::lock_guard lock(mutex_);
    streaming_ = false;
    stopped_ = true;
    source_.reset();
}

std::shared_ptr<RAOPAudioSource> MockLink::source() const
{
    std::lock_guard lock(mutex_);
    return source_;
}

} // namespace tw
