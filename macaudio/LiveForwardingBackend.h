#pragma once
// LiveForwardingBackend: the back end of normal operation. It finds the receiver's AirPlay
// service over mDNS (RAOPServiceResolver), opens the session (RAOPSender) and captures the
// desktop's sound through the sound server (SystemAudioCapture).

#include "macaudio/AudioForwardingBackend.h"
#include "macaudio/LogAction.h"

namespace tw {

class LiveForwardingBackend : public AudioForwardingBackend {
public:
    using Log = LogAction;
    // How long a lookup of the receiver's AirPlay service may take.
    static constexpr double kResolveTimeoutSeconds = 5.0;
    // How long the session's TCP connect may take.
    static constexpr double kConnectTimeoutSeconds = 5.0;

    explicit LiveForwardingBackend(Log log) : log_(std::move(log)) {}

    // Any sound server with the PulseAudio client protocol will do, so always.
    bool isSupported() const override { return true; }
    // Throws RAOPServiceResolver::ResolveError, or RAOPError network without mDNS.
    QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> name) override;
    // Throws the sender's RAOPError unchanged.
    QCoro::Task<std::shared_ptr<AudioForwardingLink>> connect(RAOPEndpoint endpoint) override;
    // A new SystemAudioCapture, not yet started.
    std::shared_ptr<AudioCaptureSession> makeCapture() override;

    const Log &log() const { return log_; }

private:
    Log log_;
};

} // namespace tw
