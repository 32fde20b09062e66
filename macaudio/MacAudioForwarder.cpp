// The forwarder's observed fields, start and stop, the teardown chain, the system activity and
// the reactions to the receiver and to a link that ended by itself.

#include "macaudio/MacAudioForwarder.h"

#include "macaudio/CaptureError.h"
#include "macaudio/ForwarderTexts.h"
#include "platform/Detached.h"
#include "platform/SleepInhibitor.h"
#include "platform/UserFacingError.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace tw {
namespace {

// The system's delay inhibitor. Without logind nothing is held, and the first time says so in
// one log line.
std::shared_ptr<QObject> systemSleepInhibitor(const LogAction &log)
{
    static std::atomic<bool> logged{false};
    const auto noLogind = [log](const QString &reason) {
        if (!logged.exchange(true) && log)
            log(QStringLiteral("no sleep inhibitor (logind not reachable: %1)").arg(reason));
    };
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        noLogind(bus.lastError().message());
        return std::make_shared<QObject>();
    }
    auto inhibitor = std::make_shared<SleepInhibitor>(bus, QStringLiteral("Tonewick"), forwarderText::activityReason());
    QObject::connect(inhibitor.get(), &SleepInhibitor::unavailable, inhibitor.get(), noLogind);
    return inhibitor;
}

} // namespace

MacAudioForwarder::MacAudioForwarder(std::shared_ptr<AudioForwardingBackend> backend, Log log,
                                     MacAudioForwarderOptions options, QObject *parent)
    : QObject(parent),
      backend_(std::move(backend)),
      log_(std::move(log)),
      clock_(options.clock ? std::move(options.clock) : systemSteadyClock()),
      sleep_(options.sleep ? std::move(options.sleep) : systemSleep()),
      activityStarter_(options.beginActivity ? std::move(options.beginActivity) : systemSleepInhibitor)
{
    teardownPool_.setMaxThreadCount(1);
}

MacAudioForwarder::~MacAudioForwarder()
{
    // Tasks still under way see the forwarder gone; the link's teardown still runs (the pool
    // waits for it before it goes).
    ++generation_;
    if (runTask_)
        runTask_->cancel();
    if (monitorTask_)
        monitorTask_->cancel();
    if (capture_)
        capture_->stop();
    if (link_) {
        link_->setOnEnded({});
        stopLinkInBackground(link_);
    }
}

// ---- Observed fields ----

void MacAudioForwarder::setState(const State &state)
{
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void MacAudioForwarder::setNote(const std::optional<QString> &note)
{
    if (note == note_)
        return;
    note_ = note;
    Q_EMIT noteChanged();
}

void MacAudioForwarder::setReceiverName(const std::optional<QString> &name)
{
    if (name == receiverName_)
        return;
    receiverName_ = name;
    Q_EMIT receiverNameChanged();
}

void MacAudioForwarder::setPlaybackLatency(std::optional<double> latency)
{
    if (latency == playbackLatency_)
        return;
    playbackLatency_ = latency;
    Q_EMIT playbackLatencyChanged();
}

void MacAudioForwarder::setNoSignal(bool value)
{
    if (value == noSignal_)
        return;
    noSignal_ = value;
    Q_EMIT noSignalChanged();
}

void MacAudioForwarder::setLastSettle(const SettleReport &report)
{
    if (lastSettle_ == report)
        return;
    lastSettle_ = report;
    Q_EMIT lastSettleChanged();
}

void MacAudioForwarder::setStats(const RAOPStats &stats)
{
    if (stats == stats_)
        return;
    stats_ = stats;
    Q_EMIT statsChanged();
}

// ---- Start and stop ----

void MacAudioForwarder::start(const ForwardingTarget &target, AirPlayInputSelection selectInput)
{
    begin(target, std::move(selectInput), false);
}

void MacAudioForwarder::resume(const ForwardingTarget &target)
{
    begin(target, {}, true);
}

void MacAudioForwarder::begin(const ForwardingTarget &target, AirPlayInputSelection selectInput, bool isResume)
{
    stop(std::nullopt, false);
    setReceiverName(target.receiverName);
    if (!backend_->isSupported()) {
        if (!isResume && selectInput)
            selectInput();
        setState(State::failed(CaptureError::requiresNewerMacOS().errorDescription()));
        return;
    }
    target_ = target;
    const quint64 g = ++generation_;
    setNote(std::nullopt);
    setState(State::preparing(forwarderText::checkingVolume(target.receiverName)));
    beginActivity();
    CancelToken token;
    runTask_ = token;
    spawnDetached(run(this, g, target, 0, isResume ? AirPlayInputSelection() : std::move(selectInput), token),
                  QStringLiteral("mac audio attempt"));
}

void MacAudioForwarder::stop(const std::optional<QString> &note, bool sync)
{
    ++generation_;
    if (runTask_) {
        runTask_->cancel();
        runTask_.reset();
    }
    shutDownStreaming(sync);
    endActivity();
    target_.reset();
    if (note || state_ != State::idle())
        setNote(note);
    setState(State::idle());
}

void MacAudioForwarder::fail(const std::exception_ptr &error)
{
    shutDownStreaming(false);
    endActivity();
    target_.reset();
    setState(State::failed(errorDescription(error)));
}

void MacAudioForwarder::shutDownStreaming(bool sync)
{
    if (monitorTask_) {
        monitorTask_->cancel();
        monitorTask_.reset();
    }
    if (link_)
        link_->replaceSource(nullptr);
    if (capture_) {
        capture_->stop();
        capture_.reset();
    }
    if (link_) {
        link_->setOnEnded({});
        if (sync)
            link_->stop();
        else
            stopLinkInBackground(link_);
        link_.reset();
    }
    streamingSince_.reset();
    setNoSignal(false);
    setPlaybackLatency(std::nullopt);
}

void MacAudioForwarder::stopLinkInBackground(std::shared_ptr<AudioForwardingLink> link)
{
    // One thread: each stop starts once the one before it has finished.
    teardown_ = QtConcurrent::run(&teardownPool_, [link] {
        try {
            link->stop();
        } catch (...) {
        }
    });
}

// ---- System activity ----

void MacAudioForwarder::beginActivity()
{
    if (!activity_)
        activity_ = activityStarter_(log_);
}

void MacAudioForwarder::endActivity()
{
    if (!activity_)
        return;
    std::shared_ptr<QObject> held = std::move(activity_);
    if (teardown_.isFinished())
        return;
    // Sleep stays held until the receiver has been told (the link's stop has finished), but
    // never longer than the bound.
    auto *watcher = new QFutureWatcher<void>(this);
    auto keeper = std::make_shared<std::shared_ptr<QObject>>(std::move(held));
    auto release = [watcher, keeper] {
        keeper->reset();
        watcher->deleteLater();
    };
    connect(watcher, &QFutureWatcher<void>::finished, watcher, release);
    // A timer of the watcher's own, so that nothing holds the activity once the watcher is gone.
    auto *bound = new QTimer(watcher);
    bound->setSingleShot(true);
    connect(bound, &QTimer::timeout, watcher, release);
    bound->start(timing_.inhibitorHold);
    watcher->setFuture(teardown_);
}

// ---- The receiver and the link ----

void MacAudioForwarder::receiverDidChange(const std::optional<QString> &input, std::optional<bool> powerOn)
{
    if (state_.kind != State::Kind::streaming)
        return;
    if (!streamingSince_ || clock_() - *streamingSince_ <= timing_.externalStopGrace)
        return;
    const QString who = receiverName_.value_or(forwarderText::unnamedReceiver());
    if (powerOn == false)
        stop(forwarderText::switchedOff(who), false);
    else if (input && *input != QLatin1String(kAirPlayInputID))
        stop(forwarderText::switchedInput(who), false);
}

void MacAudioForwarder::linkEnded(const RAOPError &error, quint64 g, const std::weak_ptr<AudioForwardingLink> &ended)
{
    if (!isCurrent(g))
        return;
    // The news of a link that has been let go meanwhile (its attempt failed while this was on
    // its way) is about nothing running any more.
    if (!link_ || link_ != ended.lock())
        return;
    if (state_.kind == State::Kind::failed || state_.kind == State::Kind::idle)
        return;
    if (!target_)
        return;
    if (log_)
        log_(QStringLiteral("link ended: %1").arg(error.errorDescription()));
    shutDownStreaming(false);
    if (error.kind() == RAOPError::Kind::network || error.kind() == RAOPError::Kind::timeout) {
        // The reconnect joins the session's task token, so that a stop also ends an attempt
        // that was still settling when its link ended (it would otherwise read on for seconds).
        const CancelToken token = runTask_.value_or(CancelToken());
        runTask_ = token;
        spawnDetached(scheduleReconnect(this, g, *target_, 1, token), QStringLiteral("mac audio reconnect"));
        return;
    }
    fail(std::make_exception_ptr(error));
}

} // namespace tw
