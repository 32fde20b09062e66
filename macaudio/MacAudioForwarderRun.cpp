// One sending attempt from the volume snapshot to streaming, its failure handling and the
// reconnects.

#include "macaudio/ForwarderTexts.h"
#include "macaudio/MacAudioForwarder.h"
#include "macaudio/RAOPError.h"
#include "platform/Cancelled.h"
#include "platform/Outcome.h"

#include <QCoroFuture>
#include <QMetaObject>

namespace tw {
namespace {

// Rethrowing is how the stored exception's type is recovered. Only network and timeout errors of
// the RAOP session are worth another attempt; a refusal or a capture error ends in the failed
// state.
bool isRetryable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RAOPError &e) {
        return e.kind() == RAOPError::Kind::network || e.kind() == RAOPError::Kind::timeout;
    } catch (...) {
        return false;
    }
}

bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The capture fades in over this long after each start.
constexpr double kFadeInSeconds = 1.5;

} // namespace

QCoro::Task<void> MacAudioForwarder::run(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target,
                                         int n, AirPlayInputSelection selectInput, CancelToken token)
{
    // Shared with runSteps, which fills it in as it goes, so that after an exception handleFailure
    // still knows how far the attempt got and what has to be undone.
    auto progress = std::make_shared<Progress>();
    const std::exception_ptr failure
        = co_await failureOf(runSteps(self, g, target, n, std::move(selectInput), token, progress));
    if (failure)
        co_await handleFailure(self, g, target, n, failure, *progress, token);
}

QCoro::Task<void> MacAudioForwarder::runSteps(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target,
                                              int n, AirPlayInputSelection selectInput, CancelToken token,
                                              std::shared_ptr<Progress> progress)
{
    // Asked again after the awaits below, because the forwarder may be destroyed or a newer
    // session begun during each of them.
    const auto current = [&] { return self && self->isCurrent(g); };
    if (!current())
        co_return;
    const QString name = target.receiverName;
    const auto backend = self->backend_;
    const SettleEnvironment settleEnvironment{self->clock_, self->sleep_, token};
    self->setState(n == 0 ? State::preparing(forwarderText::checkingVolume(name)) : State::reconnecting(n));

    // The snapshot: what the receiver was before anything was touched.
    const ReceiverLevel snapshot = co_await confirmLevel(target.control);
    const qint64 allowed = allowedLevel(target.capRaw, snapshot.volume);
    // Recorded before the input is switched or a link made, so a failure in any later step can put
    // the volume back. A failure before this point leaves it empty and nothing is restored.
    progress->allowed = allowed;
    progress->snapshotMuted = snapshot.mute;
    if (!current())
        co_return;

    if (n > 0) {
        const std::optional<QString> input = co_await target.currentInput();
        // On a reconnect, a receiver that has been switched to another input is left there and the
        // session stops. An input that can't be read doesn't prevent the reconnect.
        if (input && *input != QLatin1String(kAirPlayInputID)) {
            if (current())
                self->stop(forwarderText::notReconnected(name), false);
            co_return;
        }
        if (!current())
            co_return;
    }
    // Empty on reconnects, since scheduleReconnect passes none: only a first attempt can switch
    // the input.
    if (selectInput)
        selectInput();

    if (n == 0)
        self->setState(State::preparing(forwarderText::findingService(name)));
    const RAOPEndpoint endpoint = co_await backend->resolve(target.host, name);
    if (!current())
        co_return;

    if (n == 0)
        self->setState(State::preparing(forwarderText::connecting(name)));
    // A teardown still in progress is waited out before connecting. The await leaves the main
    // thread free, so the session has to be checked again afterwards.
    if (!self->teardown_.isFinished()) {
        co_await qCoro(QFuture<void>(self->teardown_)).waitForFinished();
        if (!current())
            co_return;
    }
    const std::shared_ptr<AudioForwardingLink> link = co_await backend->connect(endpoint);
    if (!current()) {
        // No member holds this late link yet, so it must be stopped here. That goes to the
        // background because a link's stop may block; with the forwarder gone, it is stopped
        // directly.
        if (self)
            self->stopLinkInBackground(link);
        else
            link->stop();
        co_return;
    }
    self->link_ = link;
    // Also kept with the attempt: handleFailure compares it with link_ to see whether this link's
    // end was already dealt with.
    progress->link = link;
    // Weak, because the link stores the callback and a strong pointer inside it would keep the
    // link alive for good.
    const std::weak_ptr<AudioForwardingLink> weakLink = link;
    link->setOnEnded([self, g, weakLink](const RAOPError &error) {
        // Any thread: carry on on the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, g, error, weakLink] {
                if (self)
                    self->linkEnded(error, g, weakLink);
            },
            Qt::QueuedConnection);
    });
    // The link starts without a source, so no desktop sound goes out until the volume has settled
    // and replaceSource hands it the capture.
    link->start(nullptr);

    if (n == 0)
        self->setState(State::preparing(forwarderText::holdingAudio(name)));
    const SettleReport report
        = co_await settleVolume(target.control, snapshot, allowed, self->timing_.settle, settleEnvironment);
    if (!self)
        co_return;
    self->setLastSettle(report);
    // The link may have ended during settling while the session number stayed the same, hence the
    // second test.
    if (!current() || self->link_ != link)
        co_return;
    if (!report.corrections.isEmpty() && self->log_)
        self->log_(settleLogLine(report));

    const std::shared_ptr<AudioCaptureSession> capture = co_await makeStartedCapture(self, g);
    if (!current() || self->link_ != link) {
        capture->stop();
        co_return;
    }
    self->capture_ = capture;
    link->replaceSource(capture);
    self->setPlaybackLatency(link->playbackLatency());
    self->streamingSince_ = self->clock_();
    self->setNoSignal(false);
    self->setState(State::streaming());
    self->setNote(settleNote(report, name));
    // Comes after the streaming state is set, since the monitor ends as soon as it sees any other
    // state.
    self->startMonitor(g, target, allowed);
    // Must stay last: replaceCapture ignores a change unless the state is streaming and both link_
    // and capture_ are set.
    self->followOutputChangeMissedWhileStarting(g);
}

QCoro::Task<std::shared_ptr<AudioCaptureSession>> MacAudioForwarder::makeStartedCapture(QPointer<MacAudioForwarder> self,
                                                                                        quint64 g)
{
    std::shared_ptr<AudioCaptureSession> capture = self->backend_->makeCapture();
    // Set before start, so a device change during the start is noticed too. The queued call moves
    // it to the main thread, where replaceCapture only marks it while captureStartingFor_ is set.
    capture->setOnOutputDeviceChanged([self, g] {
        QMetaObject::invokeMethod(
            qApp,
            [self, g] {
                if (self)
                    self->replaceCapture(g);
            },
            Qt::QueuedConnection);
    });
    // The sound server's requests run on its own thread; the window carries on meanwhile.
    self->captureStartingFor_ = g;
    self->outputChangedWhileStarting_ = false;
    // The error is held as a value so that the marker below is cleared on failure as well, before
    // the error is thrown on.
    const Failure failure = co_await failureOf(capture->start());
    // A newer session may have put its own number here during the await; that one must stay.
    if (self && self->captureStartingFor_ == g)
        self->captureStartingFor_.reset();
    if (failure)
        std::rethrow_exception(failure.error);
    capture->fadeIn(kFadeInSeconds);
    co_return capture;
}

QCoro::Task<void> MacAudioForwarder::handleFailure(QPointer<MacAudioForwarder> self, quint64 g,
                                                   ForwardingTarget target, int n, std::exception_ptr failure,
                                                   Progress progress, CancelToken token)
{
    if (isCancellation(failure))
        co_return;
    if (!self || !self->isCurrent(g))
        co_return;
    // The attempt's link ended while it was settling: that end has been handled already (a
    // reconnect or the failed state is in charge), so this attempt has nothing left to wind up.
    if (progress.link && self->link_ != progress.link)
        co_return;
    // Streaming is shut down before the volume is restored.
    self->shutDownStreaming(false);
    if (progress.allowed) {
        co_await restoreSafeLevel(target.control, *progress.allowed, progress.snapshotMuted);
        if (!self || !self->isCurrent(g))
            co_return;
    }
    // With three delays, attempts 0, 1 and 2 each lead to another one; when attempt 3 fails, 3 < 3
    // is false and the session fails for good.
    if (isRetryable(failure) && n < self->timing_.reconnectDelays.size()) {
        co_await scheduleReconnect(self, g, target, n + 1, token);
        co_return;
    }
    self->fail(failure);
}

QCoro::Task<void> MacAudioForwarder::scheduleReconnect(QPointer<MacAudioForwarder> self, quint64 g,
                                                       ForwardingTarget target, int attempt, CancelToken token)
{
    if (!self || !self->isCurrent(g))
        co_return;
    self->setState(State::reconnecting(attempt));
    const SleepFunction sleep = self->sleep_;
    // Attempts count from 1 and the delays from 0, so attempt 1 waits for the first entry. An
    // attempt number outside 1 to the number of delays would index out of range.
    co_await sleep(self->timing_.reconnectDelays.at(attempt - 1), token);
    if (!self || !self->isCurrent(g) || token.isCancelled())
        co_return;
    // Goes back through run, so a failure of this attempt reaches handleFailure with the higher
    // count and the chain ends when the delays run out.
    co_await run(self, g, std::move(target), attempt, {}, token);
}

} // namespace tw
