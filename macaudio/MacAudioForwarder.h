#pragma once
// MacAudioForwarder: runs the sending of this computer's sound to the receiver over AirPlay:
// checks and holds the receiver's volume before any audio plays, finds the service, connects,
// captures and streams through its back end, reconnects after network failures, follows the
// receiver when it is switched off or to another input, and pauses across sleep. Every piece of
// asynchronous work carries the generation it was started under and ends without effect once a
// stop or a new start has moved it on. Main thread only.

#include "macaudio/AudioForwardingBackend.h"
#include "macaudio/ForwardingTarget.h"
#include "macaudio/LogAction.h"
#include "macaudio/MacAudioForwarderOptions.h"
#include "macaudio/RAOPStats.h"
#include "macaudio/SettleReport.h"
#include "macaudio/VolumeSafety.h"
#include "platform/CancelToken.h"
#include "platform/Sleep.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

class SystemSleepEvents;

// The forwarder's times; tests shorten them.
struct ForwarderTiming {
    // Waits before reconnect attempts 1, 2, 3; its length is the number of retries.
    QList<std::chrono::milliseconds> reconnectDelays{std::chrono::milliseconds(1000),
                                                     std::chrono::milliseconds(3000),
                                                     std::chrono::milliseconds(6000)};
    SettleTiming settle;
    std::chrono::milliseconds postStartGuard{5000};   // the monitor keeps the volume down this long
    std::chrono::milliseconds noSignalAfter{8000};    // silence that sets noSignal
    std::chrono::milliseconds monitorInterval{1000};  // between two monitor passes
    std::chrono::milliseconds externalStopGrace{3000}; // receiver changes ignored after streaming began
    std::chrono::milliseconds wakeDelay{4000};        // from wake to the resume check
    std::chrono::milliseconds inhibitorHold{3000};    // the longest a stop keeps sleep held for the teardown
};

class MacAudioForwarder : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { preparing, reconnecting, failed, idle, streaming };
        Kind kind = Kind::idle;
        QString text;    // preparing: progress text; failed: the message
        int attempt = 0; // reconnecting: 1 to the number of retries

        static State preparing(QString progress) { return {Kind::preparing, std::move(progress), 0}; }
        static State reconnecting(int attempt) { return {Kind::reconnecting, {}, attempt}; }
        static State failed(QString message) { return {Kind::failed, std::move(message), 0}; }
        static State idle() { return {}; }
        static State streaming() { return {Kind::streaming, {}, 0}; }

        // Preparing, reconnecting or streaming.
        bool isActive() const
        {
            return kind == Kind::preparing || kind == Kind::reconnecting || kind == Kind::streaming;
        }
        friend bool operator==(const State &, const State &) = default;
    };
    using Log = LogAction;
    using Clock = std::chrono::steady_clock;

    MacAudioForwarder(std::shared_ptr<AudioForwardingBackend> backend, Log log,
                      MacAudioForwarderOptions options = {}, QObject *parent = nullptr);
    ~MacAudioForwarder() override;

    // ---- Observed (each write notifies only on a real change) ----
    const State &state() const { return state_; }
    // The store writes the failed state itself when it refuses to start.
    void setState(const State &state);
    const std::optional<QString> &note() const { return note_; }
    const std::optional<QString> &receiverName() const { return receiverName_; }
    std::optional<double> playbackLatency() const { return playbackLatency_; }
    bool noSignal() const { return noSignal_; }
    const std::optional<SettleReport> &lastSettle() const { return lastSettle_; }
    const RAOPStats &stats() const { return stats_; }

    AudioForwardingBackend &backend() const { return *backend_; }
    ForwarderTiming &timing() { return timing_; }
    const ForwarderTiming &timing() const { return timing_; }
    // Whether a link stop is still running in the background.
    bool isTearingDown() const { return !teardown_.isFinished(); }
    bool holdsActivity() const { return activity_ != nullptr; }
    bool hasTarget() const { return target_.has_value(); }
    const std::optional<ForwardingTarget> &target() const { return target_; }
    bool hasResumeTarget() const { return resumeAfterWake_.has_value(); }
    // The link and capture of the running session (absent outside streaming).
    const std::shared_ptr<AudioForwardingLink> &link() const { return link_; }
    const std::shared_ptr<AudioCaptureSession> &capture() const { return capture_; }

    // ---- Operations ----
    // Follows sleep, wake and quit: on the system bus by default, else on the given events.
    void observeSystemEvents(SystemSleepEvents *events = nullptr);
    bool isObservingSystemEvents() const { return observing_; }

    // Starts a session for target, stopping any earlier one; selectInput puts the receiver on
    // AirPlay when the attempt gets that far (or at once when this machine cannot send).
    void start(const ForwardingTarget &target, AirPlayInputSelection selectInput);
    // Ends whatever the forwarder is doing and goes idle; a synchronous stop waits here for
    // the link's teardown (application exit).
    void stop(const std::optional<QString> &note, bool sync);
    // The sending zone's input and power (on / not on / not reported) as the store last saw them.
    void receiverDidChange(const std::optional<QString> &input, std::optional<bool> powerOn);

    // The machine is about to sleep / woke up (after the wake delay).
    void willSleep();
    QCoro::Task<void> didWake();

Q_SIGNALS:
    void stateChanged();
    void noteChanged();
    void receiverNameChanged();
    void playbackLatencyChanged();
    void noSignalChanged();
    void lastSettleChanged();
    void statsChanged();

private:
    // What an attempt has learnt so far, for its failure handling.
    struct Progress {
        std::optional<qint64> allowed;
        bool snapshotMuted = false;
        std::shared_ptr<AudioForwardingLink> link; // the link the attempt connected, once it has
    };

    void setNote(const std::optional<QString> &note);
    void setReceiverName(const std::optional<QString> &name);
    void setPlaybackLatency(std::optional<double> latency);
    void setNoSignal(bool value);
    void setLastSettle(const SettleReport &report);
    void setStats(const RAOPStats &stats);

    void begin(const ForwardingTarget &target, AirPlayInputSelection selectInput, bool isResume);
    void resume(const ForwardingTarget &target);
    void fail(const std::exception_ptr &error);
    void shutDownStreaming(bool sync);
    void stopLinkInBackground(std::shared_ptr<AudioForwardingLink> link);
    void beginActivity();
    void endActivity();
    void linkEnded(const RAOPError &error, quint64 g, const std::weak_ptr<AudioForwardingLink> &ended);
    void startMonitor(quint64 g, const ForwardingTarget &target, qint64 allowed);
    void replaceCapture(quint64 g);
    // An output change that came while session g's capture was starting, followed now that
    // the capture is in place.
    void followOutputChangeMissedWhileStarting(quint64 g);
    bool isCurrent(quint64 g) const { return generation_ == g; }

    // The tasks; each holds the forwarder weakly and its arguments by value.
    static QCoro::Task<void> run(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target, int n,
                                 AirPlayInputSelection selectInput, CancelToken token);
    static QCoro::Task<void> runSteps(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target, int n,
                                      AirPlayInputSelection selectInput, CancelToken token,
                                      std::shared_ptr<Progress> progress);
    static QCoro::Task<void> handleFailure(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target,
                                           int n, std::exception_ptr failure, Progress progress, CancelToken token);
    static QCoro::Task<void> scheduleReconnect(QPointer<MacAudioForwarder> self, quint64 g,
                                               ForwardingTarget target, int attempt, CancelToken token);
    static QCoro::Task<void> monitor(QPointer<MacAudioForwarder> self, quint64 g, ForwardingTarget target,
                                     qint64 allowed, CancelToken token);
    static QCoro::Task<std::shared_ptr<AudioCaptureSession>> makeStartedCapture(QPointer<MacAudioForwarder> self,
                                                                               quint64 g);
    static QCoro::Task<void> swapCapture(QPointer<MacAudioForwarder> self, quint64 g,
                                         std::shared_ptr<AudioForwardingLink> link);
    static QCoro::Task<void> wakeAfterDelay(QPointer<MacAudioForwarder> self, SleepFunction sleep,
                                            std::chrono::milliseconds delay);

    std::shared_ptr<AudioForwardingBackend> backend_;
    Log log_;
    SteadyClock clock_;
    SleepFunction sleep_;
    ActivityStarter activityStarter_;
    ForwarderTiming timing_;

    State state_;
    std::optional<QString> note_;
    std::optional<QString> receiverName_;
    std::optional<double> playbackLatency_;
    bool noSignal_ = false;
    std::optional<SettleReport> lastSettle_;
    RAOPStats stats_;

    quint64 generation_ = 0;
    std::optional<ForwardingTarget> target_;
    std::shared_ptr<AudioForwardingLink> link_;
    std::shared_ptr<AudioCaptureSession> capture_;
    // The session whose capture is starting, and whether the output changed meanwhile.
    std::optional<quint64> captureStartingFor_;
    bool outputChangedWhileStarting_ = false;
    std::optional<CancelToken> runTask_;
    std::optional<CancelToken> monitorTask_;
    // Link stops run one at a time, in the order asked for; teardown_ is the latest.
    QThreadPool teardownPool_;
    QFuture<void> teardown_;
    std::shared_ptr<QObject> activity_;
    std::optional<Clock::time_point> streamingSince_;
    std::optional<ForwardingTarget> resumeAfterWake_;
    bool observing_ = false;
};

} // namespace tw
