#include "macaudio/MockForwardingBackend.h"

#include "macaudio/CaptureError.h"
#include "macaudio/RAOPServiceResolver.h"

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <utility>

namespace tw {

// The RTSP port every fixture endpoint names.
static constexpr quint16 kMockPort = 7000;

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

QCoro::Task<RAOPEndpoint> MockForwardingBackend::resolve(QString host, std::optional<QString> name)
{
    ++resolveCount;
    if (scenario == Scenario::notFound)
        throw RAOPServiceResolver::ResolveError::notFound(host);
    co_return RAOPEndpoint{host, kMockPort, QStringLiteral("MOCK@") + name.value_or(QStringLiteral("Receiver"))};
}

QCoro::Task<std::shared_ptr<AudioForwardingLink>> MockForwardingBackend::connect(RAOPEndpoint)
{
    ++connectCount;
    switch (scenario) {
    case Scenario::refused:
        throw RAOPError::refused(QStringLiteral("ANNOUNCE"), 403);
    case Scenario::busy:
        throw RAOPError::refused(QStringLiteral("ANNOUNCE"), 453);
    case Scenario::network:
        throw RAOPError::network(QStringLiteral("mock network unavailable"));
    default:
        break;
    }
    if (onConnect)
        co_await onConnect();
    co_return makeLink();
}

std::shared_ptr<AudioForwardingLink> MockForwardingBackend::makeLink()
{
    auto link = std::make_shared<MockLink>(stopDelay);
    links.append(link);
    if (scenario == Scenario::takeover) {
        // The receiver hands the session to another sender, unless we let it go first.
        std::weak_ptr<MockLink> weak = link;
        QTimer::singleShot(std::chrono::milliseconds(std::llround(takeoverAfter * 1000)), qApp, [weak] {
            const auto held = weak.lock();
            if (!held || held->stopped())
                return;
            if (const auto ended = held->onEnded())
                ended(RAOPError::closedByReceiver());
        });
    }
    return link;
}

std::shared_ptr<AudioCaptureSession> MockForwardingBackend::makeCapture()
{
    if (scenario == Scenario::captureDenied)
        throw CaptureError::coreAudio(QStringLiteral("create process tap"), -1);
    if (onMakeCapture)
        onMakeCapture();
    auto capture = std::make_shared<MockCapture>(scenario == Scenario::noSignal, onCaptureStart);
    captures.append(capture);
    return capture;
}

} // namespace tw
