#pragma once
// MockLink: the fixture AirPlay session. It streams nothing; it records what the forwarder did
// to it, and its stop can be made slow to stand for a receiver that is slow to tear down.

#include "macaudio/AudioForwardingLink.h"

#include <atomic>
#include <mutex>

namespace tw {

class MockLink : public AudioForwardingLink {
public:
    explicit MockLink(double stopDelay) : stopDelay_(stopDelay) {}

    double playbackLatency() const override { return 1.25; }
    RAOPStats currentStats() const override;
    EndedAction onEnded() const override;
    void setOnEnded(EndedAction action) override;
    void start(std::shared_ptr<RAOPAudioSource> source) override;
    void replaceSource(std::shared_ptr<RAOPAudioSource> source) override;
    // Blocks the calling thread for stopDelay seconds first.
    void stop() override;

    bool streaming() const { return streaming_; }
    bool stopped() const { return stopped_; }
    std::shared_ptr<RAOPAudioSource> source() const;
    double stopDelay() const { return stopDelay_; }

private:
    mutable std::mutex mutex_;
    EndedAction onEnded_;
    std::shared_ptr<RAOPAudioSource> source_;
    std::atomic<bool> streaming_{false};
    std::atomic<bool> stopped_{false};
    const double stopDelay_;
};

} // namespace tw
