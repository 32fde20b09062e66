/*
 * Acts out one chosen scenario in place of a real receiver and sound server. The forwarder calls
 * resolve, connect and makeCapture in turn, and each either throws the error its scenario asks for
 * or hands back a mock object. Links and captures are also kept in lists, so they outlive the
 * session that used them. The hooks run only after the scripted failures have been ruled out.
 */
#include "macaudio/MockForwardingBackend.h"

#include "macaudio/CaptureError.h"
#include "macaudio/RAOPServiceResolver.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace tw {

// The RTSP port every fixture endpoint names.
static constexpr quint16 kMockPort = 7000;

namespace {

using Scenario = MockForwardingBackend::Scenario;

// Each scenario by its code name, then by the spelling of the command line where that differs.
constexpr std::array<std::pair<const char *, Scenario>, 13> kScenarioNames{{
    {"ok", Scenario::ok},
    {"refused", Scenario::refused},
    {"busy", Scenario::busy},
    {"notFound", Scenario::notFound},
    {"network", Scenario::network},
    {"needsMacOS", Scenario::needsMacOS},
    {"captureDenied", Scenario::captureDenied},
    {"noSignal", Scenario::noSignal},
    {"takeover", Scenario::takeover},
    {"not-found", Scenario::notFound},
    {"needs-macos", Scenario::needsMacOS},
    {"capture-denied", Scenario::captureDenied},
    {"no-signal", Scenario::noSignal},
}};

} // namespace

std::optional<MockForwardingBackend::Scenario> MockForwardingBackend::parseScenario(const QString &text)
{
    // Both spellings are accepted, and the match is case-sensitive.
    for (const auto &[name, scenario] : kScenarioNames)
        if (text == QLatin1String(name))
            return scenario;
    return std::nullopt;
}

QStringList MockForwardingBackend::scenarioNames()
{
    // The last name of each scenario is its command-line spelling.
    QStringList names;
    std::vector<Scenario> order;
    for (const auto &[name, scenario] : kScenarioNames) {
        // The position in order is also the position in names, so a repeated scenario overwrites
        // its earlier name. For example, notFound first enters at index 3 as "notFound" and later
        // becomes "not-found" in the same place.
        const auto seen = std::find(order.begin(), order.end(), scenario);
        if (seen == order.end()) {
            order.push_back(scenario);
            names.append(QLatin1String(name));
        } else {
            names[int(seen - order.begin())] = QLatin1String(name);
        }
    }
    return names;
}

QCoro::Task<RAOPEndpoint> MockForwardingBackend::resolve(QString host, std::optional<QString> name)
{
    // Counted before the scripted failure, so failed calls are included.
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
        // The default of 6.0 seconds becomes 6000 ms. The timer holds only a weak pointer, and a
        // link that is gone or already stopped ends without a report.
        QTimer::singleShot(std::chrono::milliseconds(std::llround(takeoverAfter * 1000)), qApp, [weak] {
            const auto held = weak.lock();
            if (!held || held->stopped())
                return;
            // The callback is fetched as a copy, so it runs without the link's mutex held.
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
    // The noSignal scenario yields a capture that starts normally but never reports a signal.
    auto capture = std::make_shared<MockCapture>(scenario == Scenario::noSignal, onCaptureStart);
    captures.append(capture);
    return capture;
}

} // namespace tw
