#include "macaudio/MockForwardingBackend.h"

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

} // namespace tw
