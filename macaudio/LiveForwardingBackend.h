#pragma once
// LiveForwardingBackend: the back end of normal operation (AirPlay sender over the sound
// server's capture). It reports itself unsupported until the resolver and capture are in place.

#include "macaudio/AudioForwardingBackend.h"
#include "macaudio/LogAction.h"

namespace tw {

class LiveForwardingBackend : public AudioForwardingBackend {
public:
    using Log = LogAction;
    // How long a lookup of the receiver's AirPlay service may take.
    static constexpr double kResolveTimeoutSeconds = 5.0;

    explicit LiveForwardingBackend(Log log) : log_(std::move(log)) {}

    bool isSupported() const override { return false; }
    QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> name) override;
    QCoro::Task<std::shared_ptr<AudioForwardingLink>> connect(RAOPEndpoint endpoint) override;
    std::shared_ptr<AudioCaptureSession> makeCapture() override;

    const Log &log() const { return log_; }

private:
    Log log_;
};

} // namespace tw
