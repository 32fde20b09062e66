// The receiver store's connection life cycle: transport choice, start, scan, connect,
// recovery, reconnect, the push-event listener with its registration loop, and the poller.

#include "store/ReceiverStore.h"

#include "macaudio/MacAudioForwarder.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "receiver/NetworkStatus.h"
#include "receiver/ReceiverDiscovering.h"
#include "receiver/ReceiverHost.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/YXCClient.h"
#include "receiver/YXCError.h"
#include "receiver/YXCEventListener.h"
#include "store/AlbumArtTint.h"
#include "store/MockReceiver.h"
#include "store/StoreErrors.h"
#include "store/StoreLogging.h"

namespace tw {
namespace {

// Leading and trailing spaces and tabs go; line breaks stay.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A description ends as a sentence before the next one starts ("Network is unreachable.").
QString asSentence(const QString &text)
{
    static const QString ends = QStringLiteral(".!?…");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || ends.contains(trimmed.back()))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

const QString kScanFailurePrefix = QStringLiteral("Could not scan: ");

const QString kNoReceiversFound = QStringLiteral(
    "No receivers found. Check that your receiver is on the same network, let SSDP (UDP port 1900) "
    "through your firewall, or enter its IP address.");

} // namespace

// ---- Transport ----

std::shared_ptr<ReceiverTransport> ReceiverStore::makeTransport(const AppSettings &settings,
                                                                const LaunchOptions &launch)
{
    if (!launch.mock)
        return std::make_shared<YXCClient>(trimBlanks(settings.host()), launch.readOnly);
    auto mock = std::make_shared<MockReceiver>(/*playing=*/true);
    if (launch.mockSpotifyIdle)
        mock->playInfo = loadFixture<PlayInfo>(QStringLiteral("netusb_getPlayInfo"));
    if (launch.mockExtraBass) {
        const auto main = mock->status.find(Zone::main);
        if (main != mock->status.end())
            main->second.extraBass = true;
    }
    if (launch.mockSurroundAI)
        mock->enableSurroundAI();
    if (launch.mockSignal)
        mock->signalInfo = SignalInfo::sample(*launch.mockSignal);
    return mock;
}

std::shared_ptr<ReceiverTransport> ReceiverStore::newTransport() const
{
    if (transportFactory_)
        return transportFactory_(settings_->host());
    return makeTransport(*settings_, launch_);
}

// ---- Start ----

QCoro::Task<void> ReceiverStore::start()
{
    QPointer<ReceiverStore> self(this);
    cancelTasks();
    const quint64 generation = startGeneration_;
    const auto current = [&] { return self && self->startGeneration_ == generation; };
    setConnection(ConnectionState::connecting());

    if (settings_->host().isEmpty() && !launch_.mock) {
        co_await scan();
        if (!current())
            co_return;
        if (settings_->host().isEmpty()) {
            setNeedsReceiverSetup(true);
            setConnection(ConnectionState::idle());
            co_return;
        }
        setTransport(newTransport(), settings_->host());
    }

    const std::exception_ptr failure = co_await failureOf(connect(clock_()));
    if (!current())
        co_return; // a newer start or a reconnect took over
    if (!failure) {
        markConnected();
    } else if (!isSuperseded(failure)) {
        setConnection(ConnectionState::failed(errorDescription(failure)));
        co_await recover();
        if (!current())
            co_return;
    }
    startEventListener();
    startPolling();
}

QCoro::Task<void> ReceiverStore::runStart(QPointer<ReceiverStore> self)
{
    if (self)
        co_await self->start();
}

// ---- Scan ----

QCoro::Task<void> ReceiverStore::scan()
{
    if (isScanning_)
        co_return;
    QPointer<ReceiverStore> self(this);
    setIsScanning(true);
    setDiscoveryMessage(std::nullopt);
    const std::shared_ptr<ReceiverDiscovering> discovery = discovery_;
    const Outcome<QList<DiscoveredReceiver>> discovered = co_await outcomeOf(discovery->discover());
    if (!self)
        co_return;
    if (discovered.value) {
        const QList<DiscoveredReceiver> &found = *discovered.value;
        setFoundReceivers(found);
        setDiscoveryMessage(found.isEmpty() ? kNoReceiversFound : QStringLiteral("Choose a receiver below."));
        if (settings_->host().isEmpty() && found.size() == 1) {
            selectReceiver(found.first());
            setDiscoveryMessage(QStringLiteral("Selected ") + found.first().name + QLatin1Char('.'));
        }
    } else {
        setFoundReceivers({});
        setDiscoveryMessage(kScanFailurePrefix + asSentence(errorDescription(discovered.failure))
                            + QStringLiteral(" You can enter an IP address instead."));
    }
    setIsScanning(false);
}

void ReceiverStore::markConnected()
{
    setConnection(ConnectionState::connected());
    if (discoveryMessage_ && (*discoveryMessage_ == kNoReceiversFound || discoveryMessage_->startsWith(kScanFailurePrefix)))
        setDiscoveryMessage(std::nullopt);
}

// ---- Connect ----

QCoro::Task<void> ReceiverStore::connect(TimePoint now)
{
    QPointer<ReceiverStore> self(this);
    // Everything is read through the transport current now; when another transport takes
    // its place meanwhile, nothing of this pass is committed.
    const std::shared_ptr<ReceiverTransport> transport = transport_;
    const quint64 generation = transportGeneration_;
    const auto checkCurrent = [&] {
        if (!self || self->transportGeneration_ != generation)
            throw SupersededError();
    };

    // The device check comes first: the one request the write gate lets through to a refused
    // or unchecked receiver, which decides whether anything else may follow.
    const SharedOutcome<DeviceInfo> check = deviceCheck();
    const DeviceInfo info = co_await check.wait();
    checkCurrent();

    std::optional<Features> features = receiver_.features();
    std::optional<NameText> names = receiver_.names();
    QStringList notes;

    lastFeaturesAttempt_ = now;
    Outcome<Features> fetchedFeatures = co_await outcomeOf(transport->fetch<Features>(YXCCommand::getFeatures()));
    checkCurrent();
    if (fetchedFeatures.value)
        features = std::move(fetchedFeatures.value);
    else
        notes << loadFailure(fetchedFeatures.failure, QStringLiteral("system/getFeatures"));

    lastNamesAttempt_ = now;
    Outcome<NameText> fetchedNames = co_await outcomeOf(transport->fetch<NameText>(YXCCommand::getNameText()));
    checkCurrent();
    if (fetchedNames.value)
        names = std::move(fetchedNames.value);
    else
        notes << loadFailure(fetchedNames.failure, QStringLiteral("system/getNameText"));

    QList<Zone> zones = features ? features->zones() : QList<Zone>();
    if (zones.isEmpty())
        zones = {Zone::main, Zone::zone2};

    std::map<Zone, ZoneStatus> status;
    std::exception_ptr lastStatusError;
    for (Zone zone : zones) {
        Outcome<ZoneStatus> fetched = co_await outcomeOf(transport->fetch<ZoneStatus>(YXCCommand::getStatus(zone)));
        checkCurrent();
        if (fetched.value) {
            status[zone] = std::move(*fetched.value);
        } else {
            notes << loadFailure(fetched.failure, rawValue(zone) + QStringLiteral("/getStatus"));
            lastStatusError = fetched.failure;
        }
    }
    if (status.empty())
        std::rethrow_exception(lastStatusError);

    setDeviceInfo(info);
    if (!launch_.mock)
        settings_->setDeviceID(info.deviceId);
    setFeatures(features);
    setNames(names);
    setStatus(status);
    setLastError(notes.isEmpty() ? std::nullopt : std::optional<QString>(notes.join(QStringLiteral("; "))));
    followAvailableZones();

    // The network name and what is playing are details: the connection stands without them.
    const Outcome<NetworkStatus> network =
        co_await outcomeOf(transport->fetch<NetworkStatus>(YXCCommand::getNetworkStatus()));
    checkCurrent();
    setNetworkName(network.value ? network.value->networkName : std::nullopt);

    co_await failureOf(refresh(YXCEvent::Refresh::playInfo()));
    checkCurrent();
    needsFullConnect_ = false;
}

// ---- The selected zone ----

void ReceiverStore::followAvailableZones()
{
    if (restoreDisplacedZone())
        return;
    const QList<Zone> available = availableZones();
    if (available.contains(selectedZone_))
        return;
    // The selected zone gave no status this time: the controls move to a zone that did. When
    // the receiver lists the zone, the poller reads it again until it answers, and the
    // controls go back to it then (one it does not list never has a status to go back to).
    if (!available.isEmpty() && !displacedZone_) {
        displacedZone_ = selectedZone_;
        qCInfo(lcStore).noquote() << "no status of" << rawValue(selectedZone_) << "in this connect: the controls move to"
                                  << rawValue(available.first()) << "until it answers";
    }
    selectZone(available.isEmpty() ? Zone::main : available.first());
}

bool ReceiverStore::restoreDisplacedZone()
{
    if (!displacedZone_ || !receiver_.zoneStatus(*displacedZone_))
        return false;
    const Zone zone = *displacedZone_;
    displacedZone_.reset();
    qCInfo(lcStore).noquote() << rawValue(zone) << "answers again: the controls move back to it";
    selectZone(zone);
    return true;
}

// ---- The device check's refusal ----

bool ReceiverStore::refusesReceiver() const
{
    return refusedHost_ == transportHost_;
}

void ReceiverStore::refuseReceiver(const QString &host)
{
    if (refusedHost_ == host)
        return;
    refusedHost_ = host;
    qCWarning(lcStore).noquote() << "the receiver at" << host
                                 << "is not the saved one: nothing is sent there until it is found again";
}

void ReceiverStore::acceptReceiver()
{
    if (!refusedHost_)
        return;
    refusedHost_.reset();
    qCInfo(lcStore) << "the saved receiver answers again";
    registrationNap_.cancel(); // the paused registration goes out now, not at the end of its pause
}

// ---- Recover ----

QCoro::Task<void> ReceiverStore::recover()
{
    if (launch_.mock || !settings_->deviceID() || isScanning_)
        co_return;
    const TimePoint now = clock_();
    if (lastRecovery_ && now - *lastRecovery_ <= kRecoverySpacing)
        co_return;
    QPointer<ReceiverStore> self(this);
    lastRecovery_ = now;
    const std::optional<QString> savedID = settings_->deviceID();
    const QString savedHost = settings_->host();
    const quint64 generation = startGeneration_;

    co_await scan();
    if (!self || startGeneration_ != generation)
        co_return;
    if (settings_->deviceID() != savedID || settings_->host() != savedHost)
        co_return; // the user chose another receiver meanwhile
    const auto found = std::find_if(foundReceivers_.cbegin(), foundReceivers_.cend(),
                                    [&](const DiscoveredReceiver &r) { return r.deviceID == *savedID; });
    if (found == foundReceivers_.cend())
        co_return;
    const DiscoveredReceiver receiver = *found;
    // Found at the address the current link talks to, however either is written (a name and
    // its address, with or without the receiver's port 80): the link stays, and the connect
    // checks who answers there again, so that whoever holds it (a session sending audio) goes
    // on once the saved receiver has answered. Found elsewhere: a new link, and the old one's
    // holders are refused.
    const QString linkedHost = transportHost_;
    const bool sameAddress = co_await leadToSameAddress(receiver.host, linkedHost);
    if (!self || startGeneration_ != generation)
        co_return;
    if (settings_->deviceID() != savedID || settings_->host() != savedHost)
        co_return; // the user chose another receiver while the address was looked up
    selectReceiver(receiver);
    const bool keepsLink = sameAddress && transportHost_ == linkedHost;
    qCInfo(lcStore).noquote() << QStringLiteral("the saved receiver was found at %1, the link goes to %2: %3")
                                     .arg(receiver.host, linkedHost,
                                          keepsLink ? QStringLiteral("the same address, the link stays")
                                                    : QStringLiteral("another address, a new link"));
    if (!keepsLink)
        setTransport(newTransport(), settings_->host());
    else if (macAudioHost_ == savedHost)
        macAudioHost_ = settings_->host(); // the session sending audio goes on over the kept link

    const std::exception_ptr failure = co_await failureOf(connect(clock_()));
    if (!self || startGeneration_ != generation)
        co_return;
    if (!failure)
        markConnected();
    else if (!isSuperseded(failure))
        setConnection(ConnectionState::failed(errorDescription(failure)));
}

// ---- Reconnect, selection, manual address ----

void ReceiverStore::clearReceiverState()
{
    setDeviceInfo(std::nullopt);
    setFeatures(std::nullopt);
    setNames(std::nullopt);
    setStatus({});
    setPlayInfo(std::nullopt);
    setNetworkName(std::nullopt);
    setAlbumArt(std::nullopt);
    artPath_.reset();
    unansweredCover_.reset();
    setDisplayTint(defaultDisplayTint());
    setLastEventAt(std::nullopt);
}

void ReceiverStore::reconnect()
{
    cancelTasks();
    if (macAudio_->state().isActive())
        macAudio_->stop(QStringLiteral("Stopped: the receiver connection changed."), false);
    setTransport(newTransport(), settings_->host());
    setSignalInfo(std::nullopt);
    setSignalZone(std::nullopt);
    clearReceiverState();
    spawnDetached(runStart(QPointer<ReceiverStore>(this)), QStringLiteral("receiver start"));
}

void ReceiverStore::selectReceiver(const DiscoveredReceiver &receiver)
{
    settings_->setHost(receiver.host);
    settings_->setDeviceID(receiver.deviceID);
    setNetworkName(receiver.name);
    setNeedsReceiverSetup(false);
}

std::optional<QString> ReceiverStore::useManualAddress(const QString &host)
{
    if (!YXCClient::baseURLFor(host))
        return YXCError::invalidHost(host).errorDescription();
    settings_->setDeviceID(std::nullopt);
    settings_->setHost(host);
    setNeedsReceiverSetup(false);
    reconnect();
    return std::nullopt;
}

// ---- Event listener ----

void ReceiverStore::startEventListener()
{
    auto *listener = new YXCEventListener(this);
    listener_ = listener;
    QPointer<ReceiverStore> self(this);
    // The listener reads on this thread and hands on, once per turn of the event loop, all
    // that waited in its socket: a burst is applied as one event, not one by one.
    listener->setOnDatagrams([self](const QList<EventDatagram> &datagrams) {
        if (self)
            self->onDatagrams(datagrams);
    });
    CancelToken token;
    tasks_.push_back(token);
    spawnDetached(runRegistration(self, listener, token, startGeneration_),
                  QStringLiteral("push-event registration"));
}

void ReceiverStore::onDatagrams(const QList<EventDatagram> &datagrams)
{
    addresses_.lookUp(this);
    QList<QByteArray> believed;
    for (const EventDatagram &datagram : datagrams) {
        if (addresses_.isFrom(datagram.sender))
            believed.append(datagram.bytes);
        else
            qCDebug(lcStore) << "dropped a push datagram from" << datagram.sender;
    }
    if (std::optional<YXCEvent> event = acceptedEvent(believed))
        paceEvent(std::move(*event));
}

QCoro::Task<void> ReceiverStore::runRegistration(QPointer<ReceiverStore> self,
                                                 QPointer<YXCEventListener> listener, CancelToken token,
                                                 quint64 generation)
{
    Q_UNUSED(generation);
    if (!self || !listener || token.isCancelled())
        co_return;
    const Outcome<quint16> started = co_await outcomeOf(listener->start(self->preferredEventPort_));
    if (!self || token.isCancelled())
        co_return;
    if (!started.value) {
        self->setLastError(QStringLiteral("Event listener unavailable: ") + errorDescription(started.failure));
        co_return;
    }
    const quint16 port = *started.value;
    self->setEventPort(port);

    for (;;) {
        if (!self || token.isCancelled())
            co_return;
        // A refused receiver is not told where to send its events: the registration waits
        // for a connect that finds the saved receiver again, which ends the pause at once.
        if (!self->refusesReceiver()) {
            const std::shared_ptr<ReceiverTransport> transport = self->transport_;
            const std::exception_ptr failure = co_await failureOf(transport->subscribe(port));
            if (!self || token.isCancelled())
                co_return;
            if (failure)
                self->setLastError(QStringLiteral("Event registration failed: ") + errorDescription(failure));
        }
        // The pause has a token of its own that cancelTasks cancels as well as the task's.
        const CancelToken nap;
        self->registrationNap_ = nap;
        const SleepFunction sleep = self->sleep_;
        co_await sleep(kRegistrationRenewal, nap);
    }
}

// ---- Poller ----

void ReceiverStore::startPolling()
{
    CancelToken token;
    tasks_.push_back(token);
    spawnDetached(runPoller(QPointer<ReceiverStore>(this), token), QStringLiteral("receiver poller"));
}

QCoro::Task<void> ReceiverStore::runPoller(QPointer<ReceiverStore> self, CancelToken token)
{
    for (;;) {
        if (!self || token.isCancelled())
            co_return;
        const TimePoint now = self->clock_();
        const bool recentEvent = self->lastEventAt_ && now - *self->lastEventAt_ < kRecentEventWindow;
        const Duration interval = recentEvent ? Duration(kPollIntervalWithEvents) : kPollInterval;
        const SleepFunction sleep = self->sleep_;
        if (!co_await sleep(interval, token))
            co_return;
        if (!self || token.isCancelled())
            co_return;
        co_await self->poll(self->clock_());
    }
}

QCoro::Task<void> ReceiverStore::poll(TimePoint now)
{
    QPointer<ReceiverStore> self(this);
    const quint64 generation = startGeneration_;
    const std::exception_ptr failure = co_await failureOf(pollReceiver(now));
    if (!self || startGeneration_ != generation)
        co_return;
    // A read that found no turn says nothing about the link: the receiver is busy with the
    // user's commands, and the next poll reads again.
    if (isBusy(failure))
        co_return;
    if (!failure) {
        markConnected();
    } else if (!isSuperseded(failure)) {
        setConnection(ConnectionState::failed(errorDescription(failure)));
        co_await recover();
    }
}

QCoro::Task<void> ReceiverStore::pollReceiver(TimePoint now)
{
    // A refused receiver is only asked who it is, by a full connect; after a lost link,
    // whatever answers is asked who it is first, by a full connect too.
    if (!receiver_.hasRecords() || refusesReceiver() || needsFullConnect_) {
        co_await connect(now);
        co_return;
    }
    QPointer<ReceiverStore> self(this);
    co_await refresh(YXCEvent::Refresh::status(selectedZone_));
    if (!self)
        co_return;
    if (isNetUSBInput()) {
        co_await refresh(YXCEvent::Refresh::playInfo());
        if (!self)
            co_return;
    }
    co_await refreshMissingMetadata(now);
    if (!self)
        co_return;
    co_await refreshMissingZones();
}

QCoro::Task<void> ReceiverStore::refreshMissingZones()
{
    QPointer<ReceiverStore> self(this);
    const quint64 generation = transportGeneration_;
    const QList<Zone> zones = receiver_.zonesWithoutStatus();
    for (const Zone zone : zones) {
        const std::exception_ptr failure = co_await failureOf(refresh(YXCEvent::Refresh::status(zone)));
        if (!self || transportGeneration_ != generation)
            co_return;
        // The selected zone has answered in this poll: the link stands, and only this zone is
        // still without a status. A read that found no turn was not sent and says nothing.
        if (failure && !isBusy(failure))
            noteFailure(failure, rawValue(zone) + QStringLiteral("/getStatus"));
    }
}

QCoro::Task<void> ReceiverStore::refreshMissingMetadata(TimePoint now)
{
    // The awaited calls take named values: GCC 12 mishandles temporaries inside co_await.
    const YXCCommand getFeatures = YXCCommand::getFeatures();
    const QString featuresSubject = QStringLiteral("system/getFeatures");
    const bool current = co_await refreshMissing(receiver_.features().has_value(), &ReceiverStore::lastFeaturesAttempt_,
                                                 &ReceiverStore::setFeatures, getFeatures, featuresSubject, now);
    if (!current)
        co_return;
    const YXCCommand getNameText = YXCCommand::getNameText();
    const QString namesSubject = QStringLiteral("system/getNameText");
    co_await refreshMissing(receiver_.names().has_value(), &ReceiverStore::lastNamesAttempt_, &ReceiverStore::setNames,
                            getNameText, namesSubject, now);
}

template <typename Model>
QCoro::Task<bool> ReceiverStore::refreshMissing(bool known, std::optional<TimePoint> ReceiverStore::*lastAttempt,
                                                void (ReceiverStore::*apply)(const std::optional<Model> &),
                                                YXCCommand command, QString subject, TimePoint now)
{
    std::optional<TimePoint> &attempted = this->*lastAttempt;
    if (known || (attempted && now - *attempted < kMetadataRetrySpacing))
        co_return true;
    attempted = now;

    QPointer<ReceiverStore> self(this);
    const std::shared_ptr<ReceiverTransport> transport = transport_;
    const quint64 generation = transportGeneration_;
    const Outcome<Model> fetched = co_await outcomeOf(transport->template fetch<Model>(command));
    if (!self || self->transportGeneration_ != generation)
        co_return false;
    if (fetched.failure)
        noteFailure(fetched.failure, subject);
    else
        (this->*apply)(fetched.value);
    co_return true;
}

// ---- Cancel ----

void ReceiverStore::cancelTasks()
{
    // Any start, recovery or poll still under way belongs to the old generation and adds
    // nothing once it resumes.
    ++startGeneration_;
    for (const CancelToken &token : tasks_)
        token.cancel();
    tasks_.clear();
    registrationNap_.cancel();
    if (listener_) {
        listener_->stop(); // the socket is closed before a new listener binds
        listener_->deleteLater();
        listener_ = nullptr;
    }
}

} // namespace tw
