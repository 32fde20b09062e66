#include "macaudio/LiveForwardingBackend.h"

#include "macaudio/RAOPError.h"
#include "macaudio/RAOPServiceResolver.h"
#include "macaudio/SystemAudioCapture.h"

namespace tw {

QCoro::Task<RAOPEndpoint> LiveForwardingBackend::resolve(QString host, std::optional<QString> name)
{
    // One resolver per lookup; it lives in this frame until the lookup has ended.
    RAOPServiceResolver resolver(log_);
    co_return co_await resolver.resolve(std::move(host), std::move(name), kResolveTimeoutSeconds);
}

QCoro::Task<std::shared_ptr<AudioForwardingLink>> LiveForwardingBackend::connect(RAOPEndpoint)
{
    throw RAOPError::network(QStringLiteral("AirPlay sending is not available yet"));
    co_return std::shared_ptr<AudioForwardingLink>{};
}

std::shared_ptr<AudioCaptureSession> LiveForwardingBackend::makeCapture()
{
    return std::make_shared<SystemAudioCapture>(log_);
}

} // namespace tw
