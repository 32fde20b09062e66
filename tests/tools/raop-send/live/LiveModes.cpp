/*
 * Resolves a receiver and either prints its endpoint as JSON or streams the desktop's sound to it
 * for a set time. runLiveMode blocks on each coroutine with QCoro::waitFor; streamLive connects,
 * starts the link without a source, starts the capture and hands it to the link, then sleeps until
 * a stop signal, the deadline or the session's end. Teardown takes the source away first, and the
 * counters are printed after it. A failed step logs its sentence and returns 1.
 */
#include "LiveModes.h"

#include "ToolOutput.h"
#include "macaudio/LiveForwardingBackend.h"
#include "platform/Outcome.h"
#include "platform/SoundServerCapture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tw::tools {
namespace {

// As the forwarder does after each start of a capture.
constexpr double kFadeInSeconds = 1.5;

void printJSON(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

QJsonObject levelsJSON(const CaptureLevels &levels)
{
    return QJsonObject{{"framesCaptured", qint64(levels.framesCaptured)},
                       {"framesDropped", qint64(levels.framesDropped)},
                       {"underruns", levels.underruns},
                       {"secondsSinceSignal",
                        levels.secondsSinceSignal ? QJsonValue(*levels.secondsSinceSignal) : QJsonValue()},
                       {"sampleRate", levels.sampleRate}};
}

// Connects, starts with silence, then captures the desktop and streams it for seconds.
int streamLive(LiveForwardingBackend &backend, const RAOPEndpoint &endpoint, double seconds,
               const sigset_t &stopSignals)
{
    Outcome<std::shared_ptr<AudioForwardingLink>> connected = QCoro::waitFor(outcomeOf(backend.connect(endpoint)));
    if (connected.failure) {
        logLine(sentenceOf(connected.failure));
        return 1;
    }
    const std::shared_ptr<AudioForwardingLink> link = *connected.value;
    SessionEnd end;
    end.watch(*link);
    link->start(nullptr);

    const std::shared_ptr<AudioCaptureSession> capture = backend.makeCapture();
    capture->setOnOutputDeviceChanged([] { logLine(QStringLiteral("raop-send: the default output changed")); });
    if (const Failure failure = QCoro::waitFor(failureOf(capture->start()))) {
        logLine(sentenceOf(failure));
        // end is destroyed before link, and the handler holds a pointer to it, so the handler is
        // cleared on the way out.
        link->setOnEnded(nullptr);
        link->stop();
        return 1;
    }
    capture->fadeIn(kFadeInSeconds);
    link->replaceSource(capture);

    // True only for SIGINT or SIGTERM; running out of seconds and a session that ended by itself
    // both give false.
    const bool interrupted = waitFor(seconds, stopSignals, [&end] { return end.hasEnded(); });
    link->replaceSource(nullptr);
    capture->stop();
    link->setOnEnded(nullptr);
    link->stop();
    SoundServerCapture::finishAtExit(std::chrono::seconds(3)); // the desktop's sound is back before the end

    QJsonObject report = statsJSON(link->currentStats());
    const QJsonObject levels = levelsJSON(capture->currentLevels());
    for (auto it = levels.begin(); it != levels.end(); ++it)
        report.insert(it.key(), it.value());
    printJSON(report);
    // A stop signal takes precedence: a session that ended on its own counts as a failure only
    // when no signal cut the wait short.
    if (const auto ended = end.error(); ended && !interrupted) {
        logLine(ended->errorDescription());
        return 1;
    }
    return 0;
}

} // namespace

int runLiveMode(int argc, char **argv, const LiveOptions &options, const sigset_t &stopSignals)
{
    // Comes before the backend and the first QCoro::waitFor, which runs a Qt event loop until the
    // coroutine finishes.
    QCoreApplication app(argc, argv);
    LiveForwardingBackend backend(&logLine);
    Outcome<RAOPEndpoint> resolved = QCoro::waitFor(outcomeOf(backend.resolve(options.host, options.name)));
    if (resolved.failure) {
        logLine(sentenceOf(resolved.failure));
        return 1;
    }
    const RAOPEndpoint &endpoint = *resolved.value;
    if (options.mode == LiveOptions::Mode::resolve) {
        printJSON(QJsonObject{{"host", endpoint.host}, {"port", endpoint.port}, {"serviceName", endpoint.serviceName}});
        return 0;
    }
    return streamLive(backend, endpoint, options.seconds, stopSignals);
}

} // namespace tw::tools
