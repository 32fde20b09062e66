/*
 * Turns volume, mute and input operations on one zone into requests to a receiver transport. The
 * members that need a status reply pass the transport and zone to free coroutines, while setMute
 * returns the transport's own task. Failures reach the caller, except in the input query.
 */
#include "macaudio/TransportVolumeControl.h"

#include "macaudio/VolumeSafetyError.h"
#include "receiver/ReceiverTransport.h"

namespace tw {
namespace {

// Coroutines take the transport by value, so it outlives the control object if need be.
QCoro::Task<ReceiverLevel> readLevelOf(std::shared_ptr<ReceiverTransport> transport, Zone zone)
{
    const ZoneStatus status = co_await transport->fetch<ZoneStatus>(YXCCommand::getStatus(zone));
    // A missing value is an error, not a default: a volume of 0 would pass for a quiet receiver.
    if (!status.volume || !status.mute)
        throw VolumeSafetyError::couldNotRead(QString::fromLatin1(kVolumeNotReported));
    co_return ReceiverLevel{*status.volume, *status.mute};
}

QCoro::Task<void> lowerVolumeOf(std::shared_ptr<ReceiverTransport> transport, Zone zone, qint64 target)
{
    const ReceiverLevel level = co_await readLevelOf(transport, zone);
    // With a target of 40, a reading of 55 sends 40, while 40 or 30 sends nothing, so a quieter
    // receiver is not turned up.
    if (level.volume > target)
        co_await transport->send(YXCCommand::setVolume(zone, target));
}

QCoro::Task<std::optional<QString>> inputOf(std::shared_ptr<ReceiverTransport> transport, Zone zone)
{
    try {
        const ZoneStatus status = co_await transport->fetch<ZoneStatus>(YXCCommand::getStatus(zone));
        co_return status.input;
    } catch (...) {
        // Callers cannot tell a failed read from a status without an input.
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<ReceiverLevel> TransportVolumeControl::readLevel()
{
    return readLevelOf(transport_, zone_);
}

QCoro::Task<void> TransportVolumeControl::lowerVolume(qint64 target)
{
    return lowerVolumeOf(transport_, zone_, target);
}

QCoro::Task<void> TransportVolumeControl::setMute(bool muted)
{
    return transport_->send(YXCCommand::setMute(zone_, muted));
}

QCoro::Task<std::optional<QString>> TransportVolumeControl::currentInput()
{
    return inputOf(transport_, zone_);
}

} // namespace tw
