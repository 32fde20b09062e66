// The receiver store's construction, its observed fields and the values derived from them.

#include "store/ReceiverStore.h"

#include "macaudio/MacAudioForwarder.h"
#include "receiver/MockDiscovery.h"
#include "receiver/ReceiverDiscovery.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeLevels.h"
#include "receiver/YXCEventListener.h"
#include "spotify/SpotifyHandoff.h"
#include "store/AlbumArtTint.h"
#include "store/MockReceiver.h"
#include "store/StoreErrors.h"
#include "store/StoreLogging.h"
#include "store/WriteGate.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// The fixture discovery's two receivers, on one private /24 network.
QList<DiscoveredReceiver> fixtureReceivers()
{
    DiscoveredReceiver den;
    den.name = QStringLiteral("Den");
    den.model = QStringLiteral("RX-A2A");
    den.deviceID = QStringLiteral("mock-den");
    den.host = QStringLiteral("192.168.77.20");
    DiscoveredReceiver living;
    living.name = QStringLiteral("Living Room");
    living.model = QStringLiteral("R-N803");
    living.deviceID = QStringLiteral("mock-living");
    living.host = QStringLiteral("192.168.77.21");
    return {den, living};
}

std::shared_ptr<ReceiverDiscovering> chooseDiscovery(const LaunchOptions &launch,
                                                     const QStringList &arguments)
{
    if (launch.mock || launch.isTestRun()) {
        const bool empty = LaunchOptions::switchesOf(arguments).contains(QLatin1String(kMockDiscoveryEmptyArgument));
        return std::make_shared<MockDiscovery>(empty ? QList<DiscoveredReceiver>() : fixtureReceivers());
    }
    return std::make_shared<ReceiverDiscovery>();
}

} // namespace

// Each seam left empty in options gets a default. The members are initialised in the order of
// their declarations, so launch_, clock_ and arguments_ are ready for the body, while macAudio_
// stays null until its line near the end; code called before that must not use it.
ReceiverStore::ReceiverStore(AppSettings &settings, LaunchOptions launch, Options options, QObject *parent)
    : QObject(parent),
      settings_(&settings),
      launch_(std::move(launch)),
      transportFactory_(std::move(options.transportFactory)),
      clock_(options.clock ? std::move(options.clock) : systemSteadyClock()),
      sleep_(options.sleep ? std::move(options.sleep) : systemSleep()),
      preferredEventPort_(options.preferredEventPort),
      arguments_(options.arguments ? *options.arguments : LaunchOptions::processArguments()),
      edits_(
          [self = QPointer<ReceiverStore>(this)](const ReceiverEdits::ThrottledValue &throttled) {
              if (self)
                  self->sendNow(throttled);
          },
          options.throttleClock ? std::move(options.throttleClock) : std::function<double()>(systemUptimeSeconds),
          options.throttleScheduler ? std::move(options.throttleScheduler) : mainThreadThrottleScheduler()),
      addresses_(options.hostLookup ? std::move(options.hostLookup) : systemHostLookup())
{
    // Starts at now instead of the clock's epoch, so a play time stored before its own arrival
    // time does not gain the clock's whole running time.
    playInfoReceivedAt_ = clock_();
    displayTint_ = defaultDisplayTint();
    // Derived values read these settings too (the signal display, the volume cap).
    QObject::connect(settings_, &AppSettings::frontPanelDisplayChanged, this, &ReceiverStore::changed);
    QObject::connect(settings_, &AppSettings::maxVolumeDBChanged, this, &ReceiverStore::changed);

    // The initialiser list has moved launch into launch_, so the choice must read the members.
    discovery_ = options.discovery ? std::move(options.discovery) : chooseDiscovery(launch_, arguments_);

    // Either way the saved host goes along, because the refusal check and the push-event addresses
    // are tied to it and not to the transport object.
    if (options.transport)
        setTransport(std::move(options.transport), settings_->host());
    else
        setTransport(newTransport(), settings_->host());

    std::shared_ptr<const SpotifyOpening> opener = std::move(options.spotifyOpener);
    if (!opener) {
        if (launch_.dryRunOpen || launch_.isTestRun())
            opener = std::make_shared<DryRunSpotifyOpener>();
        else
            opener = std::make_shared<WorkspaceSpotifyOpener>();
    }
    spotifyHandoff_ = std::make_unique<SpotifyHandoff>(std::move(opener), clock_);

    auto backend = options.forwardingBackend ? std::move(options.forwardingBackend)
                                             : makeForwardingBackend(launch_);
    macAudio_ = new MacAudioForwarder(std::move(backend), &ReceiverStore::logMacAudio, std::move(options.macAudio), this);
    if (!launch_.isTestRun())
        macAudio_->observeSystemEvents();
}

ReceiverStore::~ReceiverStore()
{
    // Background jobs hold the store weakly; cancelling their tokens tells them to end instead of
    // leaving them to notice that it is gone.
    for (const CancelToken &token : tasks_)
        token.cancel();
    registrationNap_.cancel();
    if (listener_)
        listener_->stop();
}

void ReceiverStore::logMacAudio(const QString &message)
{
    qCInfo(lcMacAudio).noquote() << QStringLiteral("MacAudio: %1").arg(message);
}

// ---- Setters of the observed fields ----

void ReceiverStore::notify(void (ReceiverStore::*signal)())
{
    // Listeners of the single field run first, then those of changed(), which values without a
    // signal of their own, such as statusLine, rely on. With direct connections both run before
    // this returns, so the field must be stored before the call.
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

std::optional<WriteGate::VolumeTaken> ReceiverStore::volumeUnderWay(Zone zone) const
{
    // transport_ is held by its base type; the cast recovers the gate that setTransport put there,
    // and a null transport gives null and so an absent answer.
    const auto *gate = dynamic_cast<const WriteGate *>(transport_.get());
    return gate ? gate->volumeUnderWay(zone) : std::nullopt;
}

void ReceiverStore::setTransport(std::shared_ptr<ReceiverTransport> transport, const QString &host)
{
    // Must come before the gate is built, since volumeLimitLookup captures the number. Going from
    // 4 to 5, the new gate's lookup carries 5, and the 4 held by the old one no longer matches.
    ++transportGeneration_;
    transportHost_ = host;
    transport_ = std::make_shared<WriteGate>(std::move(transport), volumeLimitLookup(), refusalCheck(host),
                                             deviceCheckHooks(host));
    // A cover still loading from the previous transport is dropped when it arrives, so the
    // new one must be free to ask for the same path again.
    artPath_.reset();
    unansweredCover_.reset();
    // Push events of the previous receiver that still wait for their apply are dropped.
    pendingEvent_.reset();
    // Push datagrams are taken only from the address the transport talks to.
    addresses_.reset(host, launch_.mock);
    notify(&ReceiverStore::transportChanged); // every assignment notifies
}

WriteGate::LimitLookup ReceiverStore::volumeLimitLookup()
{
    // The zone's scale comes from this store's features only while the gate's transport is
    // still the current one: after a reconnect they are another receiver's.
    return [self = QPointer<const ReceiverStore>(this), generation = transportGeneration_](Zone zone) {
        // Three answers are possible: absent once the store is gone, the user's cap without a
        // scale when the link has been replaced, and the cap with the zone's scale, if the
        // features give one, for the current link.
        std::optional<VolumeLimit> limit;
        if (!self)
            return limit;
        limit = VolumeLimit{std::nullopt, self->settings_->maxVolumeDB()};
        if (self->transportGeneration_ == generation)
            limit->scale = self->volumeScale(zone);
        return limit;
    };
}

// The refusal is looked up at each call, so setting or clearing refusedHost_ reaches gates that
// already exist. An absent refusedHost_ matches no host, not even an empty one.
WriteGate::RefusalCheck ReceiverStore::refusalCheck(const QString &host)
{
    // Keyed by the address, not by the transport: a reconnect to the refused address stays
    // refused until its own device check passes.
    // Once the store is gone nobody can tell: refused.
    return [self = QPointer<const ReceiverStore>(this), host] { return !self || self->refusedHost_ == host; };
}

void ReceiverStore::setFoundReceivers(const QList<DiscoveredReceiver> &value)
{
    if (value == foundReceivers_)
        return;
    // Compare, store, notify is the order of the plain setters that follow as well: a slot that
    // reads the getter at once sees the new value, and an equal assignment redraws nothing.
    foundReceivers_ = value;
    notify(&ReceiverStore::foundReceiversChanged);
}

void ReceiverStore::setIsScanning(bool value)
{
    if (value == isScanning_)
        return;
    isScanning_ = value;
    notify(&ReceiverStore::isScanningChanged);
}

void ReceiverStore::setDiscoveryMessage(const std::optional<QString> &value)
{
    if (value == discoveryMessage_)
        return;
    discoveryMessage_ = value;
    notify(&ReceiverStore::discoveryMessageChanged);
}

void ReceiverStore::setNeedsReceiverSetup(bool value)
{
    if (value == needsReceiverSetup_)
        return;
    needsReceiverSetup_ = value;
    notify(&ReceiverStore::needsReceiverSetupChanged);
}

void ReceiverStore::setConnection(const ConnectionState &value)
{
    if (value == connection_)
        return;
    connection_ = value;
    notify(&ReceiverStore::connectionChanged);
}

void ReceiverStore::setDeviceInfo(const std::optional<DeviceInfo> &value)
{
    if (receiver_.setDeviceInfo(value))
        notify(&ReceiverStore::deviceInfoChanged);
}

void ReceiverStore::setFeatures(const std::optional<Features> &value)
{
    // By the time the signal goes out the snapshot has dropped its cached names, so a view that
    // asks for input entries gets them from the new features.
    if (receiver_.setFeatures(value))
        notify(&ReceiverStore::featuresChanged);
}

void ReceiverStore::setNames(const std::optional<NameText> &value)
{
    if (receiver_.setNames(value))
        notify(&ReceiverStore::namesChanged);
}

void ReceiverStore::setStatus(const std::map<Zone, ZoneStatus> &value)
{
    // The answer is kept until the forwarder has been informed, so the views hear of a change
    // after it. Unlike setZoneStatus, this makes no attempt to select a displaced zone again.
    const bool changed = receiver_.setStatus(value);
    updateMacAudioForStatus(); // after every assignment, equal or not
    if (changed)
        notify(&ReceiverStore::statusChanged);
}

void ReceiverStore::setZoneStatus(Zone zone, const ZoneStatus &value)
{
    // Stored first, since both the forwarder's update and the return to the displaced zone depend
    // on the zone's status.
    receiver_.setZoneStatus(zone, value);
    updateMacAudioForStatus();
    notify(&ReceiverStore::statusChanged); // a change through one zone always notifies
    // However it answers again (a poll, a push event, a command's refresh), the zone a failed
    // read took from the user comes back to the controls.
    restoreDisplacedZone();
}

void ReceiverStore::setPlayInfo(const std::optional<PlayInfo> &value)
{
    if (receiver_.setPlayInfo(value))
        notify(&ReceiverStore::playInfoChanged);
}

// Play info equal to the last one notifies nothing, but its new arrival time does. playPosition
// adds the time since then to the play time, so the two belong to the same reply and must be kept
// in step.
void ReceiverStore::setPlayInfoReceivedAt(TimePoint value)
{
    if (value == playInfoReceivedAt_)
        return;
    playInfoReceivedAt_ = value;
    notify(&ReceiverStore::playInfoReceivedAtChanged);
}

// Two images decoded from the same bytes count as different, while unmodified copies of one image
// share its cache key. The test for presence comes first because the key is read through both
// optionals.
void ReceiverStore::setAlbumArt(const std::optional<QImage> &value)
{
    // Images compare by identity, as the views hold them.
    const bool same = value.has_value() == albumArt_.has_value()
        && (!value || value->cacheKey() == albumArt_->cacheKey());
    if (same)
        return;
    albumArt_ = value;
    notify(&ReceiverStore::albumArtChanged);
}

void ReceiverStore::setDisplayTint(const QColor &value)
{
    if (value == displayTint_)
        return;
    displayTint_ = value;
    notify(&ReceiverStore::displayTintChanged);
}

void ReceiverStore::setSelectedZone(Zone zone)
{
    // Done before selectZone, which returns early for an equal zone: when the controls were moved
    // to zone 2 and the user then picks zone 2, nothing is selected anew, yet the way back to main
    // must be forgotten.
    displacedZone_.reset();
    selectZone(zone);
}

void ReceiverStore::selectZone(Zone zone)
{
    if (zone == selectedZone_)
        return;
    selectedZone_ = zone;
    notify(&ReceiverStore::selectedZoneChanged);
}

// statusLine reads only whether this is set: while connected, a first value turns "Live · polling"
// into "Live · push events", and clearing it turns that back.
void ReceiverStore::setLastEventAt(std::optional<TimePoint> value)
{
    if (value == lastEventAt_)
        return;
    lastEventAt_ = value;
    notify(&ReceiverStore::lastEventAtChanged);
}

void ReceiverStore::setEventPort(std::optional<quint16> value)
{
    if (value == eventPort_)
        return;
    eventPort_ = value;
    notify(&ReceiverStore::eventPortChanged);
}

void ReceiverStore::setLastError(const std::optional<QString> &value)
{
    if (value == lastError_)
        return;
    lastError_ = value;
    notify(&ReceiverStore::lastErrorChanged);
}

void ReceiverStore::setNetworkName(const std::optional<QString> &value)
{
    if (value == networkName_)
        return;
    networkName_ = value;
    notify(&ReceiverStore::networkNameChanged);
}

void ReceiverStore::setSignalInfo(const std::optional<SignalInfo> &value)
{
    if (value == signalInfo_)
        return;
    signalInfo_ = value;
    notify(&ReceiverStore::signalInfoChanged);
}

void ReceiverStore::setSignalZone(std::optional<Zone> value)
{
    if (value == signalZone_)
        return;
    signalZone_ = value;
    notify(&ReceiverStore::signalZoneChanged);
}

void ReceiverStore::setFrontPanelVisible(bool visible)
{
    if (visible == frontPanelVisible_)
        return;
    frontPanelVisible_ = visible;
    notify(&ReceiverStore::frontPanelVisibleChanged);
}

void ReceiverStore::setSignalStripVisible(bool visible)
{
    if (visible == signalStripVisible_)
        return;
    signalStripVisible_ = visible;
    notify(&ReceiverStore::signalStripVisibleChanged);
}

// ---- Derived values ----

std::optional<double> ReceiverStore::volumeDB() const
{
    // Tests whether an edit is present, not its value, so an edited 0 dB is returned too. Once the
    // edit is 1.5 s old the receiver's own volume shows again.
    if (const auto edited = editedValue(EditKey{EditControl::volume, selectedZone_}))
        return edited;
    return receiver_.volumeDB(selectedZone_);
}

std::optional<qint64> ReceiverStore::toneLevel(EditControl control) const
{
    if (const auto edited = editedValue(EditKey{control, selectedZone_})) {
        // Truncation toward zero; edits are control values, well inside the integer range.
        const double v = std::isfinite(*edited) ? std::clamp(*edited, -1e9, 1e9) : 0.0;
        // An edit of -2.7 gives -2. The clamp keeps the cast within what qint64 can hold, and an
        // infinite or NaN edit has already become 0.
        return static_cast<qint64>(std::trunc(v));
    }
    return receiver_.toneLevel(selectedZone_, control);
}

std::optional<qint64> ReceiverStore::playPosition(TimePoint now) const
{
    const std::optional<PlayInfo> &info = receiver_.playInfo();
    if (!info || !info->playTime || *info->playTime < 0)
        return std::nullopt;
    qint64 elapsed = 0;
    // Time is added only while playing, and in whole seconds: a play time of 61 received 2.9 s ago
    // gives 63, while a player that is not playing stays at 61.
    if (info->isPlaying())
        elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - playInfoReceivedAt_).count();
    const qint64 position = *info->playTime + elapsed;
    // With 178 received 5 s ago and a total of 180, the 183 is cut to 180. A total that is absent
    // or 0 sets no limit.
    if (info->totalTime && *info->totalTime > 0 && *info->totalTime < position)
        return *info->totalTime;
    return position;
}

QString ReceiverStore::statusLine() const
{
    // The marks come first and the connection's state last, for example "MOCK DATA · READ-ONLY ·
    // Connecting…".
    QStringList parts;
    if (launch_.mock)
        parts << QStringLiteral("MOCK DATA");
    // --read-only is marked in fixture mode too, where the fixture receiver still takes
    // commands (they change nothing real).
    if (launch_.readOnly || (transport_ && transport_->isReadOnly()))
        parts << QStringLiteral("READ-ONLY");
    switch (connection_.kind) {
    case ConnectionState::Kind::idle:
    case ConnectionState::Kind::connecting:
        parts << QStringLiteral("Connecting\u2026");
        break;
    case ConnectionState::Kind::connected:
        parts << (lastEventAt_ ? QStringLiteral("Live \u00B7 push events") : QStringLiteral("Live \u00B7 polling"));
        break;
    case ConnectionState::Kind::failed:
        parts << QStringLiteral("Offline: ") + connection_.error;
        break;
    }
    return parts.join(QStringLiteral("  \u00B7  "));
}

// ---- Failure notes ----

QString ReceiverStore::loadFailure(const std::exception &error, const QString &what) const
{
    const QString text = what + QStringLiteral(": ") + errorDescription(error);
    qCCritical(lcLoading).noquote() << text;
    return text;
}

QString ReceiverStore::loadFailure(const std::exception_ptr &error, const QString &what) const
{
    const QString text = what + QStringLiteral(": ") + errorDescription(error);
    qCCritical(lcLoading).noquote() << text;
    return text;
}

void ReceiverStore::noteFailure(const std::exception &error, const QString &what)
{
    addNote(loadFailure(error, what));
}

void ReceiverStore::noteFailure(const std::exception_ptr &error, const QString &what)
{
    addNote(loadFailure(error, what));
}

void ReceiverStore::addNote(const QString &note)
{
    // A failure that comes back at every poll would otherwise lengthen the text each time: after
    // "A: x" and "B: y" the text is "A: x; B: y", and a second "A: x" leaves it so.
    if (lastError_ && lastError_->contains(note))
        return;
    setLastError(lastError_ ? *lastError_ + QStringLiteral("; ") + note : note);
}

} // namespace tw
