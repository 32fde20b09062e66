// What watches a running session and the machine around it: the monitor loop, the swap of the
// capture after an output-device change, sleep, wake and the application's exit.

#include "macaudio/ForwarderTexts.h"
#include "macaudio/MacAudioForwarder.h"
#include "platform/Detached.h"
#include "platform/SystemSleepEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <utility>

namespace tw {

// Hooks the forwarder up to sleep, wake and application quit. Only the first call has an effect: a
// later one returns at once, even with a different events object, so no handler is connected
// twice.
void MacAudioForwarder::observeSystemEvents(SystemSleepEvents *events)
{
    if (observing_)
        return;
    observing_ = true;
    // The fallback object gets the forwarder as parent and dies with it; one passed in keeps the
    // owner it had.
    if (!events)
        events = new SystemSleepEvents(QDBusConnection::systemBus(), this);
    connect(events, &SystemSleepEvents::aboutToSleep, this, &MacAudioForwarder::willSleep);
    connect(events, &SystemSleepEvents::woke, this, [this] {
        spawnDetached(wakeAfterDelay(this, sleep_, timing_.wakeDelay), QStringLiteral("mac audio wake"));
    });
    // Quitting tells the receiver (TEARDOWN) before the process ends.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop(std::nullopt, true); });
}

// Takes its arguments by value because the wait may outlast the forwarder; the QPointer then reads
// null and nothing more happens. The fresh token is held by nobody else, so this wait can't be
// cancelled.
QCoro::Task<void> MacAudioForwarder::wakeAfterDelay(QPointer<MacAudioForwarder> self, SleepFunction sleep,
                                                    std::chrono::milliseconds delay)
{
    co_await sleep(delay, CancelToken());
    if (self)
        co_await self->didWake();
}

void MacAudioForwarder::willSleep()
{
    if (state_.kind == State::Kind::failed || state_.kind == State::Kind::idle)
        return;
    if (!target_)
        return;
    // Saved before stop, so the resume doesn't depend on what stop does with target_.
    resumeAfterWake_ = target_;
    stop(forwarderText::pausedForSleep(), false);
}

QCoro::Task<void> MacAudioForwarder::didWake()
{
    if (!resumeAfterWake_)
        co_return;
    // Taking the target out empties the member, so a second wake signal finds nothing to resume.
    const ForwardingTarget saved = *std::exchange(resumeAfterWake_, std::nullopt);
    if (state_ != State::idle())
        co_return;
    QPointer<MacAudioForwarder> self = this;
    // The state is checked again after this await, since a session may have started, or the
    // forwarder gone, while the receiver answered.
    const std::optional<QString> input = co_await saved.currentInput();
    if (!self || self->state_ != State::idle())
        co_return;
    // An unknown input counts as a different one: an empty optional compares unequal, so the
    // session is not resumed and a note says so.
    if (input == QLatin1String(kAirPlayInputID))
        self->resume(saved);
    else
        self->setNote(forwarderText::notResumed(saved.receiverName));
}

void MacAudioForwarder::startMonitor(quint64 g, const ForwardingTarget &target, qint64 allowed)
{
    if (monitorTask_)
        monitorTask_->cancel();
    CancelToken token;
    monitorTask_ = token;
    spawnDetached(monitor(this, g, target, allowed, token), QStringLiteral("mac audio monitor"));
}

QCoro::Task<void> MacAudioForwarder::monitor(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target,
                                             qint64 allowed, CancelToken token)
{
    // Copied out because the loop still needs them after an await during which the forwarder may
    // have been destroyed.
    const SteadyClock clock = self->clock_;
    const SleepFunction sleep = self->sleep_;
    const Log log = self->log_;
    const auto t0 = clock();
    while (!token.isCancelled()) {
        co_await sleep(self ? self->timing_.monitorInterval : std::chrono::milliseconds(1000), token);
        if (!self || !self->isCurrent(g) || self->state_.kind != State::Kind::streaming)
            co_return;
        if (self->link_)
            self->setStats(self->link_->currentStats());
        const auto elapsed = clock() - t0;
        if (self->capture_) {
            const auto since = self->capture_->currentLevels().secondsSinceSignal;
            // Without any signal yet, silence is counted from the start of monitoring. With a
            // noSignalAfter of 10 s, a capture that has heard nothing raises the flag at the first
            // pass 10 s or more in.
            const auto silence = since ? std::chrono::duration<double>(*since) : std::chrono::duration<double>(elapsed);
            self->setNoSignal(silence >= self->timing_.noSignalAfter);
        }
        // The volume is held to the allowed level only for this first stretch; later passes just
        // refresh statistics and the signal flag.
        if (elapsed <= self->timing_.postStartGuard)
            co_await guardVolume(target.control, allowed, log);
    }
}

void MacAudioForwarder::replaceCapture(quint64 g)
{
    if (!isCurrent(g))
        return;
    if (captureStartingFor_ == g) {
        // The capture that is starting may have read the output before this change.
        outputChangedWhileStarting_ = true;
        return;
    }
    if (state_.kind != State::Kind::streaming || !link_ || !capture_)
        return;
    // The link lets go of the capture before it is stopped, so it never reads from a stopped one.
    link_->replaceSource(nullptr);
    capture_->stop();
    capture_.reset();
    // The link goes along so that swapCapture can tell whether it is still the session's link when
    // the new capture is ready.
    spawnDetached(swapCapture(this, g, link_), QStringLiteral("mac audio capture swap"));
}

QCoro::Task<void> MacAudioForwarder::swapCapture(QPointer<MacAudioForwarder> self, quint64 g,
                                                 std::shared_ptr<AudioForwardingLink> link)
{
    std::shared_ptr<AudioCaptureSession> fresh;
    // The error is kept rather than handled in the catch block, because one from a session that
    // has since ended must be dropped.
    std::exception_ptr failure;
    try {
        fresh = co_await makeStartedCapture(self, g);
    } catch (...) {
        failure = std::current_exception();
    }
    // The session may have ended or moved on while the capture started.
    if (!self || !self->isCurrent(g) || self->state_.kind != State::Kind::streaming || self->link_ != link) {
        if (fresh)
            fresh->stop();
        co_return;
    }
    if (failure) {
        self->stop(std::nullopt, false);
        self->fail(failure);
        co_return;
    }
    self->capture_ = fresh;
    link->replaceSource(fresh);
    self->followOutputChangeMissedWhileStarting(g);
}

void MacAudioForwarder::followOutputChangeMissedWhileStarting(quint64 g)
{
    // The flag is cleared before the swap, so one missed change causes one further swap.
    if (std::exchange(outputChangedWhileStarting_, false))
        replaceCapture(g);
}

} // namespace tw
