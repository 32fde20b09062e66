#pragma once
// ReceiverStore: the one object that knows the connected receiver's state. It connects and
// stays connected (scan, connect, recover, push events, polling), carries out every user
// command with an optimistic edit, and derives what the views show. Main thread only.
//
// A facade over parts that own their state: what was heard from the receiver and the facts
// derived from it (ReceiverSnapshot), the edits and switches on their way (ReceiverEdits), and
// the write gate in front of the transport (WriteGate).

#include "macaudio/MacAudioForwarderOptions.h"
#include "platform/CancelToken.h"
#include "platform/Coalescer.h"
#include "platform/SharedOutcome.h"
#include "platform/Sleep.h"
#include "receiver/SignalInfo.h"
#include "receiver/YXCCommand.h"
#include "receiver/YXCEvent.h"
#include "receiver/YXCEventListener.h"
#include "store/AppSettings.h"
#include "store/ConnectionState.h"
#include "store/LaunchOptions.h"
#include "store/ReceiverAddresses.h"
#include "store/ReceiverEdits.h"
#include "store/ReceiverSnapshot.h"
#include "store/WriteGate.h"

#include <QByteArray>
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AudioForwardingBackend;
class MacAudioForwarder;
struct DiscoveredReceiver;
class ReceiverDiscovering;
class ReceiverTransport;
class SpotifyHandoff;
class SpotifyOpening;

// Timing of the connection life cycle and of the user's edits.
inline constexpr std::chrono::seconds kRegistrationRenewal{240};
inline constexpr std::chrono::milliseconds kPollInterval{1500};
inline constexpr std::chrono::seconds kPollIntervalWithEvents{4};
// Two runs of one event refresh start at least this far apart: a lone push event refreshes at
// once, a flood of them asks the receiver a few times a second, not as fast as it answers.
inline constexpr std::chrono::milliseconds kEventRefreshSpacing{100};
// Push datagrams from the listener are applied at most once this often: a lone event at once,
// a flood's events folded together and applied at the refreshes' own pace, the last of them
// included.
inline constexpr std::chrono::milliseconds kEventApplySpacing = kEventRefreshSpacing;
inline constexpr std::chrono::seconds kRecentEventWindow{600};
inline constexpr std::chrono::seconds kRecoverySpacing{30};
inline constexpr std::chrono::seconds kMetadataRetrySpacing{30};
// A cover the receiver leaves unanswered is asked for again as soon as the receiver answers
// again; left unanswered once more, it is the cover and not the link, and it is asked for no
// more than this often.
inline constexpr std::chrono::seconds kUnansweredCoverSpacing{30};


// What the store is built with beside the settings and the launch options. Every member
// may stay empty: the store then makes its own choice.
struct ReceiverStoreOptions {
    std::shared_ptr<ReceiverTransport> transport;
    std::shared_ptr<const SpotifyOpening> spotifyOpener;
    std::shared_ptr<ReceiverDiscovering> discovery;
    std::function<std::shared_ptr<ReceiverTransport>(const QString &host)> transportFactory;
    std::shared_ptr<AudioForwardingBackend> forwardingBackend;
    // The Mac-audio forwarder's clock, sleep and system activity (the system's when empty).
    MacAudioForwarderOptions macAudio;

    // Seams for tests: the monotonic clock, the sleeps of the poller and the registration
    // loop, the throttlers' clock and timer, the event port asked for first, and the
    // argument list read for "--mock-discovery-empty".
    SteadyClock clock;
    SleepFunction sleep;
    std::function<double()> throttleClock;
    ThrottleScheduler throttleScheduler;
    quint16 preferredEventPort = kPreferredEventPort;
    std::optional<QStringList> arguments;
    // How a receiver's name becomes the addresses its push events come from (the system's
    // name service when empty); no addresses when the lookup fails.
    HostLookup hostLookup;
};

class ReceiverStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool needsReceiverSetup READ needsReceiverSetup NOTIFY needsReceiverSetupChanged)
    Q_PROPERTY(bool frontPanelVisible READ frontPanelVisible WRITE setFrontPanelVisible NOTIFY frontPanelVisibleChanged)
    Q_PROPERTY(bool signalStripVisible READ signalStripVisible WRITE setSignalStripVisible NOTIFY signalStripVisibleChanged)
    Q_PROPERTY(QColor displayTint READ displayTint NOTIFY displayTintChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using TransportFactory = std::function<std::shared_ptr<ReceiverTransport>(const QString &host)>;
    using CommandBuilder = ReceiverEdits::CommandBuilder;
    using Edit = ReceiverEdits::Edit;

    using Options = ReceiverStoreOptions;

    ReceiverStore(AppSettings &settings, LaunchOptions launch, Options options = {},
                  QObject *parent = nullptr);
    ~ReceiverStore() override;

    // ---- Fixed parts ----
    AppSettings &settings() const { return *settings_; }
    const LaunchOptions &launch() const { return launch_; }
    SpotifyHandoff &spotifyHandoff() const { return *spotifyHandoff_; }
    MacAudioForwarder &macAudio() const { return *macAudio_; }
    ReceiverDiscovering &discovery() const { return *discovery_; }
    TimePoint now() const { return clock_(); }

    // ---- Observed state (each has its own NOTIFY signal) ----
    // The current receiver behind the write gate: every command sent here is refused in
    // read-only mode and held at the user's maximum volume.
    std::shared_ptr<ReceiverTransport> transport() const { return transport_; }
    // The zone's latest volume command while it is under way on the current link (see
    // WriteGate::volumeUnderWay).
    std::optional<WriteGate::VolumeTaken> volumeUnderWay(Zone zone) const;
    const QList<DiscoveredReceiver> &foundReceivers() const { return foundReceivers_; }
    bool isScanning() const { return isScanning_; }
    const std::optional<QString> &discoveryMessage() const { return discoveryMessage_; }
    bool needsReceiverSetup() const { return needsReceiverSetup_; }
    const ConnectionState &connection() const { return connection_; }
    const std::optional<DeviceInfo> &deviceInfo() const { return receiver_.deviceInfo(); }
    const std::optional<Features> &features() const { return receiver_.features(); }
    const std::optional<NameText> &names() const { return receiver_.names(); }
    const std::map<Zone, ZoneStatus> &status() const { return receiver_.status(); }
    const std::optional<PlayInfo> &playInfo() const { return receiver_.playInfo(); }
    TimePoint playInfoReceivedAt() const { return playInfoReceivedAt_; }
    const std::optional<QImage> &albumArt() const { return albumArt_; }
    QColor displayTint() const { return displayTint_; }
    Zone selectedZone() const { return selectedZone_; }
    std::optional<TimePoint> lastEventAt() const { return lastEventAt_; }
    std::optional<quint16> eventPort() const { return eventPort_; }
    const std::optional<QString> &lastError() const { return lastError_; }
    const std::optional<QString> &networkName() const { return networkName_; }
    const std::optional<SignalInfo> &signalInfo() const { return signalInfo_; }
    std::optional<Zone> signalZone() const { return signalZone_; }
    bool frontPanelVisible() const { return frontPanelVisible_; }
    bool signalStripVisible() const { return signalStripVisible_; }
    const std::map<EditKey, Edit> &edits() const { return edits_.all(); }

    // Set by the views (zone switch, visibility of the signal views) and the Mac-audio road.
    // A zone set here is the user's choice: a connect that moved the selection away from an
    // earlier one for want of its status no longer moves back to it.
    void setSelectedZone(Zone zone);
    void setFrontPanelVisible(bool visible);
    void setSignalStripVisible(bool visible);
    void setLastError(const std::optional<QString> &text);
    // Replaces one zone's status (always notifies, then informs the Mac-audio forwarder).
    void setZoneStatus(Zone zone, const ZoneStatus &status);
    // Publishes an edited copy of the zone's status; does nothing when the zone has none.
    template <typename Change>
    void editZoneStatus(Zone zone, Change change)
    {
        std::optional<ZoneStatus> copy = receiver_.zoneStatus(zone);
        if (!copy)
            return;
        change(*copy);
        setZoneStatus(zone, *copy);
    }
    void setStatus(const std::map<Zone, ZoneStatus> &status);
    // The receiver's feature and name records, also loaded on demand by the API's control
    // adapter when the store lacks them (notify only on a real change).
    void setFeatures(const std::optional<Features> &value);
    void setNames(const std::optional<NameText> &value);

    // Not observed: where the desktop's audio is being sent.
    std::optional<Zone> macAudioZone() const { return macAudioZone_; }
    std::optional<QString> macAudioHost() const { return macAudioHost_; }

    // ---- Derived values (mostly the snapshot's facts of the selected zone) ----
    std::optional<ZoneStatus> currentStatus() const { return receiver_.zoneStatus(selectedZone_); }
    QList<Zone> availableZones() const { return receiver_.availableZones(); }
    QString zoneTitle() const { return receiver_.zoneTitle(selectedZone_); }
    std::optional<double> editedValue(EditKey key) const { return edits_.value(key, clock_()); }
    // The selected zone's volume: the edited one, else the receiver's.
    std::optional<double> volumeDB() const;
    // The selected zone's tone or subwoofer level: the edited one, else the receiver's.
    std::optional<qint64> toneLevel(EditControl control) const;
    // The zone's inputs and sound programs with their display names (empty without features),
    // and the input id each built-in favourite input stands for (ReceiverSnapshot).
    QList<FriendlyNames::Entry> inputEntries(Zone zone) const { return receiver_.inputEntries(zone); }
    QList<FriendlyNames::Entry> soundProgramEntries(Zone zone) const { return receiver_.soundProgramEntries(zone); }
    QList<std::optional<QString>> favouriteInputIDs(Zone zone) const { return receiver_.favouriteInputIDs(zone); }
    bool isNetUSBInput() const { return receiver_.isNetUSBInput(selectedZone_); }
    // The selected zone's features offer the function.
    bool zoneSupports(ZoneFunction function) const { return receiver_.zoneSupports(selectedZone_, function); }
    bool supportsExtraBass() const { return zoneSupports(ZoneFunction::extraBass); }
    bool supportsSurroundAI() const { return zoneSupports(ZoneFunction::surroundAI); }
    std::optional<QString> toneControlMode() const { return receiver_.toneControlMode(selectedZone_); }
    bool spotifyAwaitsPlayback() const { return receiver_.spotifyAwaitsPlayback(selectedZone_); }
    std::optional<qint64> playPosition(TimePoint now) const;
    QString statusLine() const;
    // The volume scale of a zone from the current features.
    std::optional<VolumeScale> volumeScale(Zone zone) const { return receiver_.volumeScale(zone); }

    // Failure notes: "<what>: <description>", logged; noteFailure adds it to lastError.
    QString loadFailure(const std::exception &error, const QString &what) const;
    QString loadFailure(const std::exception_ptr &error, const QString &what) const;
    void noteFailure(const std::exception &error, const QString &what);
    void noteFailure(const std::exception_ptr &error, const QString &what);

    // ---- Connection life cycle ----
    static std::shared_ptr<ReceiverTransport> makeTransport(const AppSettings &settings,
                                                            const LaunchOptions &launch);
    static std::shared_ptr<AudioForwardingBackend> makeForwardingBackend(const LaunchOptions &launch);
    static void logMacAudio(const QString &message);

    QCoro::Task<void> start();
    QCoro::Task<void> scan();
    // One pass over the receiver's state; throws the error that ended it.
    QCoro::Task<void> connect(TimePoint now);
    // After a failure: a scan for the saved receiver, then a connect to it. Found at the
    // address of the current link, the link stays (whoever holds it goes on once the check
    // passes); found elsewhere, a new link takes its place and the old one's holders are refused.
    QCoro::Task<void> recover();
    void reconnect();
    void selectReceiver(const DiscoveredReceiver &receiver);
    // Saves a typed address in place of the saved receiver and reconnects. An address the
    // receiver client refuses changes nothing; its error text comes back.
    std::optional<QString> useManualAddress(const QString &host);
    void startEventListener();
    void startPolling();
    QCoro::Task<void> poll(TimePoint now);
    // One poll's reads: a full connect while the store lacks the receiver's records, else the
    // selected zone's status (and what is playing, on a network input), missing metadata and
    // the status of every listed zone that has none.
    QCoro::Task<void> pollReceiver(TimePoint now);
    QCoro::Task<void> refreshMissingMetadata(TimePoint now);
    // Reads the status of each zone the features list that has none (its read failed, in a
    // connect or an earlier poll); one that answers is available again. A failure is noted
    // and read again on the next poll; it does not fail the poll. Never throws.
    QCoro::Task<void> refreshMissingZones();
    // One missing metadata reply (features or names), fetched when its last attempt is at least
    // kMetadataRetrySpacing old; false once the store or its transport has changed meanwhile.
    template <typename Model>
    QCoro::Task<bool> refreshMissing(bool known, std::optional<TimePoint> ReceiverStore::*lastAttempt,
                                     void (ReceiverStore::*apply)(const std::optional<Model> &),
                                     YXCCommand command, QString subject, TimePoint now);
    void cancelTasks();
    // The receiver answering at the current address is not the saved one: a connect's device
    // check said so, and no connect's check has passed since (a connect that fails otherwise,
    // a time-out say, changes nothing). Until one passes, the write gate lets nothing but each
    // connect's device-information request reach that address, from any caller, and the
    // push-event registration waits.
    bool refusesReceiver() const;
    // Number of running background jobs (listener registration, poller).
    int runningTaskCount() const { return int(tasks_.size()); }
    YXCEventListener *listener() const { return listener_; }

    // ---- User commands ----
    void send(const YXCCommand &command);
    void sendThrottled(EditKey key, CommandBuilder builder, double value);
    void setVolume(double dB);
    void togglePower();
    void toggleMute();
    // A mute change of the selected zone is still on its way; a press meanwhile is ignored.
    bool isMuteChanging() const { return edits_.isPending(ReceiverEdits::Switch::mute, selectedZone_); }
    void setSurroundAI(bool on);
    void setInput(const QString &id);
    void setSoundProgram(const QString &id);
    void togglePlayback();
    static CommandBuilder volumeCommand(bool actualVolumeSupport, Zone zone, VolumeScale scale);
    static CommandBuilder bassCommand(Zone zone, std::optional<QString> mode);
    static CommandBuilder trebleCommand(Zone zone, std::optional<QString> mode);
    static CommandBuilder subwooferCommand(Zone zone);

    // ---- Push events, refreshes, album art ----
    void handleEvent(const QByteArray &bytes);
    // Datagrams read together, in order of arrival, applied as one event.
    void handleEvents(const QList<QByteArray> &datagrams);
    // The datagrams' events that pass the device check, folded into one in order of arrival;
    // absent when none does.
    std::optional<YXCEvent> acceptedEvent(const QList<QByteArray> &datagrams) const;
    void applyEvent(const YXCEvent &event);
    QCoro::Task<void> refresh(YXCEvent::Refresh refresh);
    QCoro::Task<void> loadAlbumArt(QString path);

    // ---- Signal information ----
    bool signalDisplayVisible() const;
    bool shouldFetchSignalInfo() const;
    QString signalTaskID() const;
    std::optional<SignalInfo> visibleSignalInfo() const;
    void signalDisplayChanged();
    // One guarded request; a call while one is under way does nothing (the views' poll).
    QCoro::Task<void> fetchSignalInfo();
    // The same request asked for by a push event: one asked for while a request is under way
    // is remembered once and made after it.
    void requestSignalInfo();

    // ---- Sending the computer's audio (the forwarder in macAudio()) ----
    // Starts a session for the selected zone, unless one already serves it; refuses in read-only
    // mode and without a connection.
    void startMacAudio();
    // The user picked another input (id) while audio may be flowing.
    void stopMacAudio(const QString &inputID);
    // Informs the Mac-audio forwarder of the status of the zone it sends to.
    void updateMacAudioForStatus();
    // The user's maximum volume in the zone's raw steps; absent without features or a scale.
    std::optional<qint64> macAudioCapRaw(Zone zone) const;
    // What the receiver is called in the forwarder's texts.
    QString macAudioReceiverName(Zone zone) const;

Q_SIGNALS:
    void transportChanged();
    void foundReceiversChanged();
    void isScanningChanged();
    void discoveryMessageChanged();
    void needsReceiverSetupChanged();
    void connectionChanged();
    void deviceInfoChanged();
    void featuresChanged();
    void namesChanged();
    void statusChanged();
    void playInfoChanged();
    void playInfoReceivedAtChanged();
    void albumArtChanged();
    void displayTintChanged();
    void selectedZoneChanged();
    void lastEventAtChanged();
    void eventPortChanged();
    void lastErrorChanged();
    void networkNameChanged();
    void signalInfoChanged();
    void signalZoneChanged();
    void frontPanelVisibleChanged();
    void signalStripVisibleChanged();
    void editsChanged();
    // Emitted after any of the signals above, for views that redraw on any change.
    void changed();

private:
    using ThrottledValue = ReceiverEdits::ThrottledValue;

    // Setters of the observed fields: store, and notify only on a real change.
    // Installs transport behind a new write gate.
    void setTransport(std::shared_ptr<ReceiverTransport> transport, const QString &host);
    // The cap's inputs for the gate of the transport being installed.
    WriteGate::LimitLookup volumeLimitLookup();
    // Whether the device check refuses the receiver at host, for the gate of the transport
    // being installed.
    WriteGate::RefusalCheck refusalCheck(const QString &host);
    // The device check of the link being installed, for its gate.
    DeviceCheckHooks deviceCheckHooks(const QString &host);
    // Whether requests wait for a device check (not with the fixture receiver).
    bool checksDevice() const { return !launch_.mock; }
    // The device check of the current link: the one under way, or a new one (also when the
    // link has passed one before: a connect asks again who answers).
    SharedOutcome<DeviceInfo> deviceCheck();
    static QCoro::Task<void> runDeviceCheck(QPointer<ReceiverStore> self, std::shared_ptr<ReceiverTransport> transport,
                                            QString host, quint64 generation, SharedOutcome<DeviceInfo> outcome);
    static QCoro::Task<void> waitForDeviceCheck(QPointer<ReceiverStore> self, quint64 generation);
    // The last look at a request of the link `generation` to host as it is written.
    void guardLeaving(quint64 generation, const QString &host, const YXCCommand &command, bool registration) const;
    // A request of the link `generation` failed in a way that says the link is lost.
    void linkFailed(quint64 generation, const std::exception_ptr &failure);
    // The device check of a connect to host refused, or passed, the receiver that answered.
    void refuseReceiver(const QString &host);
    void acceptReceiver();
    void setFoundReceivers(const QList<DiscoveredReceiver> &value);
    void setIsScanning(bool value);
    void setDiscoveryMessage(const std::optional<QString> &value);
    void setNeedsReceiverSetup(bool value);
    void setConnection(const ConnectionState &value);
    // Connected: a search's failure ("No receivers found…", "Could not scan: …") is dropped.
    void markConnected();
    void setDeviceInfo(const std::optional<DeviceInfo> &value);
    void setPlayInfo(const std::optional<PlayInfo> &value);
    void setPlayInfoReceivedAt(TimePoint value);
    void setAlbumArt(const std::optional<QImage> &value);
    void setDisplayTint(const QColor &value);
    void setLastEventAt(std::optional<TimePoint> value);
    void setEventPort(std::optional<quint16> value);
    void setNetworkName(const std::optional<QString> &value);
    void setSignalInfo(const std::optional<SignalInfo> &value);
    void setSignalZone(std::optional<Zone> value);
    void notify(void (ReceiverStore::*signal)());
    // Moves the controls to a zone, not as the user's choice.
    void selectZone(Zone zone);
    // After a connect's commit: the zone a failed read took from the user is selected again
    // once it answers; a selected zone without a status gives way to the first available one
    // and is remembered as the one to go back to.
    void followAvailableZones();
    // Selects the remembered zone again when it has a status; true when it did.
    bool restoreDisplacedZone();

    void addNote(const QString &note);
    std::shared_ptr<ReceiverTransport> newTransport() const;
    void clearReceiverState();
    void onDatagrams(const QList<EventDatagram> &datagrams);
    // Applies an event from the listener now, or folds it into the one that waits for the
    // applies' pace.
    void paceEvent(YXCEvent event);
    void applyPendingEvent();
    static QCoro::Task<void> runPacedEvents(QPointer<ReceiverStore> self);
    void sendNow(const ThrottledValue &value);
    // A control's throttled command, then the value that waited for it, until none waits.
    static QCoro::Task<void> runThrottledSends(QPointer<ReceiverStore> self, EditKey key, YXCCommand command);
    // The refusals made before a command is handed to the gate (the user reads why at once);
    // false after showing one.
    bool admitsCommand(const YXCCommand &command);

    // Background jobs; each holds the store weakly and ends when it is gone or cancelled.
    static QCoro::Task<void> runStart(QPointer<ReceiverStore> self);
    static QCoro::Task<void> runRegistration(QPointer<ReceiverStore> self,
                                             QPointer<YXCEventListener> listener, CancelToken token,
                                             quint64 generation);
    static QCoro::Task<void> runPoller(QPointer<ReceiverStore> self, CancelToken token);
    static QCoro::Task<void> runSend(QPointer<ReceiverStore> self, YXCCommand command);
    // A zone's on/off setting with a command of its own (mute, Surround AI), switched
    // optimistically: one change per zone at a time.
    struct ZoneSwitch {
        std::optional<bool> ZoneStatus::*flag;
        ReceiverEdits::Switch pending;
        YXCCommand (*command)(Zone, bool);
        const char *what;
    };
    static ZoneSwitch muteSwitch();
    static ZoneSwitch surroundAISwitch();
    // Shows value at once and sends it on the current transport; the zone stays pending until
    // the command has returned.
    void switchZoneFlag(Zone zone, const ZoneSwitch &zoneSwitch, bool value);
    // A failure puts the previous value back, but only while `transport` is still the store's:
    // after a reconnect the status is another receiver's. Then it shows the error.
    static QCoro::Task<void> runZoneSwitch(QPointer<ReceiverStore> self,
                                           std::shared_ptr<ReceiverTransport> transport, Zone zone,
                                           ZoneSwitch zoneSwitch, bool value, std::optional<bool> previous);
    // Reads the zone's unknown mute state, then switches it.
    static QCoro::Task<void> runMuteRead(QPointer<ReceiverStore> self, Zone zone);
    // Asks for a refresh that an event made due; signalAfter: the signal information follows
    // it when the zone is still the selected one.
    void requestEventRefresh(YXCEvent::Refresh refresh, bool signalAfter);
    // The runs of one refresh, one at a time, until no more is remembered.
    static QCoro::Task<void> runEventRefreshes(QPointer<ReceiverStore> self, YXCEvent::Refresh refresh,
                                               bool signalAfter);
    static QCoro::Task<void> runSignalFetches(QPointer<ReceiverStore> self);
    QCoro::Task<void> fetchSignalOnce();

    // Fixed.
    AppSettings *settings_;
    LaunchOptions launch_;
    TransportFactory transportFactory_;
    std::shared_ptr<ReceiverDiscovering> discovery_;
    std::unique_ptr<SpotifyHandoff> spotifyHandoff_;
    MacAudioForwarder *macAudio_ = nullptr;
    SteadyClock clock_;
    SleepFunction sleep_;
    quint16 preferredEventPort_;
    QStringList arguments_;

    // Observed.
    std::shared_ptr<ReceiverTransport> transport_;
    QList<DiscoveredReceiver> foundReceivers_;
    bool isScanning_ = false;
    std::optional<QString> discoveryMessage_;
    bool needsReceiverSetup_ = false;
    ConnectionState connection_;
    ReceiverSnapshot receiver_;
    TimePoint playInfoReceivedAt_;
    std::optional<QImage> albumArt_;
    QColor displayTint_;
    Zone selectedZone_ = Zone::main;
    std::optional<TimePoint> lastEventAt_;
    std::optional<quint16> eventPort_;
    std::optional<QString> lastError_;
    std::optional<QString> networkName_;
    std::optional<SignalInfo> signalInfo_;
    std::optional<Zone> signalZone_;
    bool frontPanelVisible_ = false;
    bool signalStripVisible_ = false;
    ReceiverEdits edits_;

    // Not observed.
    std::optional<TimePoint> lastRecovery_;
    // A burst of push events costs at most two runs of each refresh and of the signal
    // request: one under way and one remembered.
    struct EventRefreshRuns {
        Coalescer runs;
        bool signalAfterNext = false; // the remembered run is followed by the signal request
    };
    std::map<YXCEvent::Refresh, EventRefreshRuns> eventRefreshes_;
    // The listener's events not yet applied, folded into one, and the pace of their applies.
    std::optional<YXCEvent> pendingEvent_;
    Coalescer eventApplies_;
    Coalescer signalFetches_;
    qint64 signalGeneration_ = 0;
    std::vector<CancelToken> tasks_;
    QPointer<YXCEventListener> listener_;
    std::optional<QString> artPath_;
    struct UnansweredCover {
        QString path;
        int times = 0; // in a row
        TimePoint last;
    };
    std::optional<UnansweredCover> unansweredCover_;
    // The zone the user had selected when a connect read no status for it and moved the
    // controls to another zone; cleared when it is selected again or the user picks a zone.
    std::optional<Zone> displacedZone_;
    std::optional<Zone> macAudioZone_;
    std::optional<QString> macAudioHost_;
    std::optional<TimePoint> lastFeaturesAttempt_;
    std::optional<TimePoint> lastNamesAttempt_;

    // Bookkeeping of the fixes for overlapping work: every start and reconnect moves the
    // start generation (an older start then adds no jobs); every new transport moves the
    // transport generation (replies and throttled values for an older one are dropped).
    quint64 startGeneration_ = 0;
    quint64 transportGeneration_ = 0;
    // Where the current transport's receiver sends push events from.
    ReceiverAddresses addresses_;
    // The address the current transport talks to, and the one whose receiver the device check
    // refused (see refusesReceiver).
    QString transportHost_;
    std::optional<QString> refusedHost_;
    // The registration loop's current pause; cancelled to register at once once a refused
    // receiver passes the device check again (and by cancelTasks).
    CancelToken registrationNap_;
    // The device check of the current link: the transport generation whose check passed
    // (nothing but the check itself leaves before), the check under way with the generation
    // it is for, and the failure that lost the link last (what a request refused at its
    // write for want of a check hears). A lost link also makes the next poll a full connect.
    std::optional<quint64> checkedLink_;
    std::optional<SharedOutcome<DeviceInfo>> deviceCheck_;
    quint64 deviceCheckLink_ = 0;
    std::exception_ptr linkFailure_;
    bool needsFullConnect_ = false;
    // Throttled values of a control wait for the control's command before them to be
    // answered; only the last one waiting is sent.
    struct ThrottledSends {
        bool inFlight = false;
        std::optional<ThrottledValue> next;
    };
    std::map<EditKey, ThrottledSends> throttledSends_;
};

} // namespace tw
