#pragma once
// MockForwardingBackend: the scripted back end of fixture mode and tests; finds no service,
// opens no socket and touches no audio. Its scenario names which step fails. (Its link and
// capture are still to come: resolve, connect and makeCapture fail for now.)

#include "macaudio/AudioForwardingBackend.h"

#include <QString>

#include <optional>

namespace tw {

class MockForwardingBackend : public AudioForwardingBackend {
public:
    enum class Scenario { ok, refused, busy, notFound, network, needsMacOS, captureDenied, noSignal, takeover };

    // The launch option's reading of a scenario name; none for an unknown name.
    static std::optional<Scenario> parseScenario(const QString &text);

    explicit MockForwardingBackend(Scenario scenario = Scenario::ok, double takeoverAfter = 6.0)
        : scenario_(scenario), takeoverAfter_(takeoverAfter)
    {
    }

    bool isSupported() const override { return scenario_ != Scenario::needsMacOS; }
    QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> name) override;
    QCoro::Task<std::shared_ptr<AudioForwardingLink>> connect(RAOPEndpoint endpoint) override;
    std::shared_ptr<AudioCaptureSession> makeCapture() override;
    Scenario scenario() const { return scenario_; }
    double takeoverAfter() const { return takeoverAfter_; }

private:
    Scenario scenario_;
    double takeoverAfter_;
};

} // namespace tw
