#include "macaudio/LiveForwardingBackend.h"

#include "macaudio/CaptureError.h"
#include "macaudio/RAOPServiceResolver.h"

namespace tw {

QCoro::Task<RAOPEndpoint> LiveForwardingBackend::resolve(QString host, std::optional<QString>)
{
    throw RAOPServiceResolver::ResolveError::notFound(host);
    co_return RAOPEndpoint{};
}

QCoro::Task<std::shared_ptr<AudioForwardingLink>> LiveForwardingBackend::connect(RAOPEndpoint)
{
    throw RAOPError::network(QStringLiteral("AirPlay sending is not available yet"));
    co_return std::shared_ptr<AudioForwardingLink>{};
}

std::shared_ptr<AudioCaptureSession> LiveForwardingBackend::makeCapture()
{
    throw CaptureError::requiresNewerMacOS();
}

} // namespace tw
