#pragma once
// MockForwardingBackend: the scripted back end of fixture mode and tests; finds no service,
// opens no socket and touches no audio. Its scenario names which step fails and how; it counts
// its calls and keeps every link and capture it made, for tests to look at.

#include "macaudio/AudioForwardingBackend.h"
#include "macaudio/MockCapture.h"
#include "macaudio/MockLink.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

class MockForwardingBackend : public AudioForwardingBackend {
public:
    enum class Scenario { ok, refused, busy, notFound, network, needsMacOS, captureDenied, noSignal, takeover };

    // The launch option's reading of a scenario name; none for an unknown name.
    static std::optional<Scenario> parseScenario(const QString &text);
    // One name of each scenario, as a command line spells it ("ok", "not-found", …).
    static QStringList scenarioNames();

    explicit MockForwardingBackend(Scenario scenario = Scenario::ok) : scenario(scenario) {}

    bool isSupported() const override { return scenario != Scenario::needsMacOS; }
    QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> name) override;
    QCoro::Task<std::shared_ptr<AudioForwardingLink>> connect(RAOPEndpoint endpoint) override;
    std::shared_ptr<AudioCaptureSession> makeCapture() override;

    // The script, set before use.
    Scenario scenario;
    double takeoverAfter = 6.0; // seconds after connect that a takeover link ends by itself
    std::function<QCoro::Task<void>()> onConnect; // awaited by every connect not scripted to fail
    std::function<void()> onMakeCapture;          // called by every makeCapture not scripted to fail
    std::function<QCoro::Task<void>()> onCaptureStart; // awaited by every capture's start
    double stopDelay = 0;                         // seconds every link's stop blocks

    // What happened.
    int resolveCount = 0;
    int connectCount = 0;
    QList<std::shared_ptr<MockLink>> links;
    QList<std::shared_ptr<MockCapture>> captures;

private:
    std::shared_ptr<AudioForwardingLink> makeLink();
};

} // namespace tw
