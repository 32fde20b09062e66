#pragma once
// LiveForwardingBackend: the back end of normal operation (AirPlay sender over the sound
// server's capture). It reports itself unsupported until the sender is in place.

#include "macaudio/AudioForwardingBackend.h"

#include <QString>

#include <functional>

namespace tw {

class LiveForwardingBackend : public AudioForwardingBackend {
public:
    using Log = std::function<void(const QString &)>;
    explicit LiveForwardingBackend(Log log) : log_(std::move(log)) {}

    bool isSupported() const override { return false; }
    const Log &log() const { return log_; }

private:
    Log log_;
};

} // namespace tw
