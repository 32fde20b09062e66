#include "macaudio/MockForwardingBackend.h"

#include "macaudio/CaptureError.h"
#include "macaudio/RAOPServiceResolver.h"

#include <array>
#include <utility>

namespace tw {

std::optional<MockForwardingBackend::Scenario> MockForwardingBackend::parseScenario(const QString &text)
{
    using S = Scenario;
    static const std::array<std::pair<const char *, S>, 13> names{{
        {"ok", S::ok},
        {"refused", S::refused},
        {"busy", S::busy},
        {"notFound", S::notFound},
        {"network", S::network},
        {"needsMacOS", S::needsMacOS},
        {"captureDenied", S::captureDenied},
        {"noSignal", S::noSignal},
        {"takeover", S::takeover},
        {"not-found", S::notFound},
        {"needs-macos", S::needsMacOS},
        {"capture-denied", S::captureDenied},
        {"no-signal", S::noSignal},
    }};
    for (const auto &[name, scenario] : names)
        if (text == QLatin1String(name))
            return scenario;
    return std::nullopt;
}

QCoro::Task<RAOPEndpoint> MockForwardingBackend::resolve(QString host, std::optional<QString>)
{
    throw RAOPServiceResolver::ResolveError::notFound(host);
    co_return RAOPEndpoint{};
}

QCoro::Task<std::shared_ptr<AudioForwardingLink>> MockForwardingBackend::connect(RAOPEndpoint)
{
    throw RAOPError::network(QStringLiteral("the fixture link is not available yet"));
    co_return std::shared_ptr<AudioForwardingLink>{};
}

std::shared_ptr<AudioCaptureSession> MockForwardingBackend::makeCapture()
{
    throw CaptureError::noOutputDevice();
}

} // namespace tw
