// What the receiver reports on its own: push events merged into the state, the refreshes
// they make due, and the album art of the playing track with the display tint.

#include "store/ReceiverStore.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeScale.h"
#include "store/AlbumArtTint.h"
#include "store/StoreErrors.h"
#include "store/StoreLogging.h"

namespace tw {

void ReceiverStore::handleEvent(const QByteArray &bytes)
{
    handleEvents({bytes});
}

void ReceiverStore::handleEvents(const QList<QByteArray> &datagrams)
{
    // The events are folded into one and applied once: the state ends as if each had been
    // applied in turn, and each refresh any of them makes due is asked for once.
    const std::optional<YXCEvent> merged = acceptedEvent(datagrams);
    if (!merged)
        return;
    setLastEventAt(clock_());
    applyEvent(*merged);
}

std::optional<YXCEvent> ReceiverStore::acceptedEvent(const QList<QByteArray> &datagrams) const
{
    const std::optional<DeviceInfo> &info = receiver_.deviceInfo();
    std::optional<YXCEvent> merged;
    for (const QByteArray &bytes : datagrams) {
        auto event = YXCEvent::parse(bytes);
        if (!event)
            continue;
        if (info && info->deviceId && event->deviceID && *event->deviceID != *info->deviceId)
            continue; // another receiver's event
        if (merged)
            merged->merge(*event);
        else
            merged = std::move(event);
    }
    return merged;
}

void ReceiverStore::paceEvent(YXCEvent event)
{
    if (pendingEvent_)
        pendingEvent_->merge(event);
    else
        pendingEvent_ = std::move(event);
    // Applied now unless an apply came less than the spacing ago: then the run that paces
    // them applies whatever has gathered once the spacing is over.
    if (!eventApplies_.request())
        return;
    applyPendingEvent();
    spawnDetached(runPacedEvents(QPointer<ReceiverStore>(this)), QStringLiteral("push-event pace"));
}

void ReceiverStore::applyPendingEvent()
{
    if (!pendingEvent_)
        return;
    const YXCEvent event = std::move(*pendingEvent_);
    pendingEvent_.reset();
    setLastEventAt(clock_());
    applyEvent(event);
}

QCoro::Task<void> ReceiverStore::runPacedEvents(QPointer<ReceiverStore> self)
{
    // In real time, as the refreshes' spacing; never cancelled: the run must end for the next
    // event to be applied at once again.
    do {
        co_await sleepFor(kEventApplySpacing);
        if (!self)
            co_return;
        self->applyPendingEvent();
    } while (self->eventApplies_.finish());
}

void ReceiverStore::applyEvent(const YXCEvent &event)
{
    for (const auto &[zone, change] : event.zones) {
        const std::optional<ZoneStatus> known = receiver_.zoneStatus(zone);
        if (!known)
            continue;
        // A change that carries no value (only "status_updated") has nothing to publish: the
        // refresh it makes due publishes the fresh status. A burst of them costs no redraws.
        if (!change.carriesValue())
            continue;
        ZoneStatus copy = *known;
        if (change.power)
            copy.power = change.power;
        if (change.input)
            copy.input = change.input;
        if (change.mute)
            copy.mute = change.mute;
        if (change.soundProgram)
            copy.soundProgram = change.soundProgram;
        if (change.extraBass)
            copy.extraBass = change.extraBass;
        if (change.surroundAi)
            copy.surroundAi = change.surroundAi;
        if (change.volume) {
            copy.volume = change.volume;
            if (const auto scale = volumeScale(zone))
                copy.actualVolume = ActualVolume::decibels(scale->dBForRaw(*change.volume));
        }
        setZoneStatus(zone, copy);
    }

    if (event.netusb && receiver_.playInfo()) {
        PlayInfo copy = *receiver_.playInfo();
        if (event.netusb->playTime)
            copy.playTime = event.netusb->playTime;
        setPlayInfo(copy);
        setPlayInfoReceivedAt(clock_());
    }

    // Each refresh due runs once this event has been applied; one already under way runs
    // once more after it instead, however many events ask meanwhile.
    for (const YXCEvent::Refresh &refresh : event.refreshes()) {
        bool signalAfter = false;
        if (refresh.kind == YXCEvent::Refresh::Kind::status && refresh.zone) {
            const auto change = event.zones.find(*refresh.zone);
            signalAfter = change != event.zones.end() && change->second.statusUpdated;
        }
        requestEventRefresh(refresh, signalAfter);
    }
}

void ReceiverStore::requestEventRefresh(YXCEvent::Refresh refresh, bool signalAfter)
{
    EventRefreshRuns &runs = eventRefreshes_[refresh];
    if (!runs.runs.request()) {
        runs.signalAfterNext = runs.signalAfterNext || signalAfter;
        return;
    }
    QPointer<ReceiverStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, refresh, signalAfter] {
            spawnDetached(runEventRefreshes(self, refresh, signalAfter), QStringLiteral("event refresh"));
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> ReceiverStore::runEventRefreshes(QPointer<ReceiverStore> self, YXCEvent::Refresh refresh,
                                                   bool signalAfter)
{
    for (;;) {
        if (!self)
            co_return;
        const auto began = std::chrono::steady_clock::now();
        // A failed refresh is left to the next event or poll.
        co_await failureOf(self->refresh(refresh));
        if (!self)
            co_return;
        if (signalAfter && refresh.zone == self->selectedZone_)
            self->requestSignalInfo();
        EventRefreshRuns &runs = self->eventRefreshes_[refresh];
        if (!runs.runs.finish())
            co_return;
        signalAfter = std::exchange(runs.signalAfterNext, false);
        // The remembered run waits out the spacing, in real time (the receiver's pace, which
        // no test clock stands in for). Its wait is never cancelled: the run must end for the
        // next request to start one.
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        if (since < kEventRefreshSpacing)
            co_await sleepFor(kEventRefreshSpacing - since);
    }
}

QCoro::Task<void> ReceiverStore::refresh(YXCEvent::Refresh refresh)
{
    QPointer<ReceiverStore> self(this);
    const std::shared_ptr<ReceiverTransport> transport = transport_;
    const quint64 generation = transportGeneration_;
    // A reply for a receiver that is no longer the current one is dropped.
    const auto checkCurrent = [&] {
        if (self && self->transportGeneration_ != generation)
            throw SupersededError();
        return bool(self);
    };

    switch (refresh.kind) {
    case YXCEvent::Refresh::Kind::status: {
        const Zone zone = refresh.zone.value_or(Zone::main);
        const ZoneStatus reply = co_await transport->fetch<ZoneStatus>(YXCCommand::getStatus(zone));
        if (!checkCurrent())
            co_return;
        setZoneStatus(zone, reply);
        break;
    }
    case YXCEvent::Refresh::Kind::playInfo: {
        const PlayInfo reply = co_await transport->fetch<PlayInfo>(YXCCommand::getPlayInfo());
        if (!checkCurrent())
            co_return;
        if (receiver_.playInfo() != reply) {
            setPlayInfo(reply);
            setPlayInfoReceivedAt(clock_());
        }
        co_await loadAlbumArt(reply.albumartUrl.value_or(QString()));
        break;
    }
    case YXCEvent::Refresh::Kind::names: {
        const NameText reply = co_await transport->fetch<NameText>(YXCCommand::getNameText());
        if (!checkCurrent())
            co_return;
        setNames(reply);
        break;
    }
    }
}

QCoro::Task<void> ReceiverStore::loadAlbumArt(QString path)
{
    if (artPath_ && *artPath_ == path)
        co_return; // asked for already: loaded, loading, or missing
    if (unansweredCover_ && unansweredCover_->path != path)
        unansweredCover_.reset();
    if (unansweredCover_ && unansweredCover_->times > 1 && clock_() - unansweredCover_->last < kUnansweredCoverSpacing)
        co_return; // left unanswered while the receiver answered: not yet again
    artPath_ = path;
    if (path.isEmpty()) {
        setAlbumArt(std::nullopt);
        setDisplayTint(defaultDisplayTint());
        co_return;
    }
    QPointer<ReceiverStore> self(this);
    const std::shared_ptr<ReceiverTransport> transport = transport_;
    const quint64 generation = transportGeneration_;
    const Outcome<std::optional<QImage>> loaded = co_await outcomeOf(transport->albumArt(path));
    if (!self || !artPath_ || *artPath_ != path)
        co_return; // a newer path was asked for, or a reconnect cleared it
    if (transportGeneration_ != generation)
        co_return; // the previous receiver's cover; the current receiver's own load delivers
    std::optional<QImage> image = loaded.value ? *loaded.value : std::nullopt;
    if (image && image->isNull())
        image.reset();
    // Not loaded for the link's sake (left unanswered, refused, unchecked): no cover for now,
    // and the next play information asks for it again, which reaches the receiver only once
    // it answers again. Unanswered once more, it waits its spacing, so that one bad cover
    // does not cost the link a check on every poll. A missing cover stays asked for.
    if (loaded.failure) {
        const int times = unansweredCover_ ? unansweredCover_->times + 1 : 1;
        unansweredCover_ = UnansweredCover{path, times, clock_()};
        qCInfo(lcStore).noquote() << (times == 1 ? QStringLiteral("cover not loaded, asked for again once the receiver answers:")
                                                 : QStringLiteral("cover not loaded again, asked for again in %1 s:")
                                                       .arg(kUnansweredCoverSpacing.count()))
                                  << errorDescription(loaded.failure);
        artPath_.reset();
    } else {
        unansweredCover_.reset();
    }
    setAlbumArt(image);
    setDisplayTint(displayTintFor(image));
}

} // namespace tw
