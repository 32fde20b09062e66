#pragma once
// AudioForwardingLink: one open AirPlay session, from a successful connect until stop. Links
// are shared objects; the forwarder tells them apart by identity.

#include "macaudio/RAOPAudioSource.h"
#include "macaudio/RAOPError.h"
#include "macaudio/RAOPStats.h"

#include <functional>
#include <memory>

namespace tw {

class AudioForwardingLink {
public:
    using EndedAction = std::function<void(const RAOPError &)>;

    virtual ~AudioForwardingLink() = default;

    // Seconds between a frame's sending and its being heard.
    virtual double playbackLatency() const = 0;

    // A consistent snapshot of the session's counters; safe from the main thread.
    virtual RAOPStats currentStats() const = 0;

    // Called at most once, from any thread, when the session ends by itself (never because of
    // stop). The forwarder sets it after connect and clears it before stopping the link.
    virtual EndedAction onEnded() const = 0;
    virtual void setOnEnded(EndedAction action) = 0;

    // Starts streaming from source, or silence without one. A second call only replaces the
    // source.
    virtual void start(std::shared_ptr<RAOPAudioSource> source) = 0;

    // Swaps the source between two packets; none means silence from the next packet on.
    virtual void replaceSource(std::shared_ptr<RAOPAudioSource> source) = 0;

    // Detaches the source, stops the threads, tells the receiver and releases the sockets.
    // Blocks until done (seconds at worst): call it off the main thread except at exit.
    virtual void stop() = 0;
};

} // namespace tw
