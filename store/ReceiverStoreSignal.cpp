// Signal information of the selected zone: fetched only while a signal view is on screen for
// a zone that is on and offers it, one request at a time, late replies dropped.

#include "store/ReceiverStore.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "receiver/ReceiverTransport.h"

namespace tw {

bool ReceiverStore::signalDisplayVisible() const
{
    return settings_->frontPanelDisplay() ? frontPanelVisible_ : signalStripVisible_;
}

// The one condition for signal reads. It is asked before a run starts, before each fetch in it and
// again when the reply is in, since any part of it can change during the wait.
bool ReceiverStore::shouldFetchSignalInfo() const
{
    if (!connection_.isConnected() || !signalDisplayVisible())
        return false;
    const auto current = currentStatus();
    return current && current->isOn() && zoneSupports(ZoneFunction::signalInfo);
}

// Changes whenever the selected zone or the need to fetch does: for a zone with the raw value
// "main" it goes from "main-false" to "main-true" once fetching is due.
QString ReceiverStore::signalTaskID() const
{
    return rawValue(selectedZone_) + QLatin1Char('-')
        + (shouldFetchSignalInfo() ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<SignalInfo> ReceiverStore::visibleSignalInfo() const
{
    if (!shouldFetchSignalInfo())
        return std::nullopt;
    // What is held may still belong to the zone selected before; it is hidden until a reply for
    // this one arrives.
    if (signalZone_ && *signalZone_ == selectedZone_)
        return signalInfo_;
    return std::nullopt;
}

void ReceiverStore::signalDisplayChanged()
{
    if (signalDisplayVisible())
        return;
    // Makes a fetch under way outdated, even if the display is shown again before its reply comes.
    ++signalGeneration_;
    setSignalInfo(std::nullopt);
    setSignalZone(std::nullopt);
}

QCoro::Task<void> ReceiverStore::fetchSignalInfo()
{
    if (!shouldFetchSignalInfo() || !signalFetches_.tryStart())
        co_return;
    // The caller waits for the whole run, including repeats that requestSignalInfo asks for
    // meanwhile.
    co_await runSignalFetches(QPointer<ReceiverStore>(this));
}

void ReceiverStore::requestSignalInfo()
{
    if (!shouldFetchSignalInfo() || !signalFetches_.request())
        return;
    spawnDetached(runSignalFetches(QPointer<ReceiverStore>(this)), QStringLiteral("signal information"));
}

QCoro::Task<void> ReceiverStore::runSignalFetches(QPointer<ReceiverStore> self)
{
    do {
        if (!self)
            co_return;
        co_await self->fetchSignalOnce();
        // The store may have been destroyed during the fetch, so the pointer is tested before
        // finish() touches a member.
        if (!self)
            co_return;
    } while (self->signalFetches_.finish());
}

QCoro::Task<void> ReceiverStore::fetchSignalOnce()
{
    if (!shouldFetchSignalInfo())
        co_return;
    QPointer<ReceiverStore> self(this);
    // What the request is made for, remembered before the wait to be compared with the store
    // afterwards.
    const Zone zone = selectedZone_;
    const std::shared_ptr<ReceiverTransport> transport = transport_;
    const qint64 generation = signalGeneration_;

    // A failed read shows nothing new; the next one tries again.
    const Outcome<SignalInfo> fetched = co_await outcomeOf(transport->fetch<SignalInfo>(YXCCommand::getSignalInfo(zone)));
    const std::optional<SignalInfo> &reply = fetched.value;
    if (!self)
        co_return;
    // With generation 4 at the start, hiding the display makes it 5, and neither the reply nor a
    // failure then changes what is held.
    const bool sameTarget = selectedZone_ == zone && transport_ == transport && signalGeneration_ == generation;
    if (reply) {
        if (sameTarget && shouldFetchSignalInfo()) {
            setSignalInfo(reply);
            setSignalZone(zone);
        }
    } else if (sameTarget) {
        setSignalInfo(std::nullopt);
        setSignalZone(std::nullopt);
    }
}

} // namespace tw
