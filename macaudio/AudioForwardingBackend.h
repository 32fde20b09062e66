#pragma once
// AudioForwardingBackend: what the Mac-audio forwarder needs of the machinery that finds the
// receiver's AirPlay service, opens a session to it and captures the desktop's sound. The
// forwarder calls every operation on the main thread.

#include "macaudio/AudioCaptureSession.h"
#include "macaudio/AudioForwardingLink.h"
#include "macaudio/RAOPEndpoint.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

class AudioForwardingBackend {
public:
    virtual ~AudioForwardingBackend() = default;

    // Whether this machine can send its audio at all.
    virtual bool isSupported() const = 0;

    // The AirPlay service of the receiver at host (a host name or dotted IPv4 address), name
    // being what the user calls the receiver. Throws RAOPError (network and timeout are worth
    // another try) or RAOPServiceResolver::ResolveError.
    virtual QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> name) = 0;

    // Opens a session to endpoint: handshake done, no audio sent before start. Throws as a
    // rule RAOPError.
    virtual QCoro::Task<std::shared_ptr<AudioForwardingLink>> connect(RAOPEndpoint endpoint) = 0;

    // A new capture, not yet started. Throws CaptureError.
    virtual std::shared_ptr<AudioCaptureSession> makeCapture() = 0;
};

} // namespace tw
