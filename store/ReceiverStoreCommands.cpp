// The receiver store's user commands: an optimistic change first, then one receiver command
// in a task of its own; continuous controls go through a throttler per control and zone.

#include "store/ReceiverStore.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeLevels.h"
#include "store/StoreErrors.h"

#include <cmath>

namespace tw {
namespace {

// A control value as the integer the receiver takes: truncated toward zero; values that are
// not numbers count as 0 and huge ones are held at a bound no control reaches.
qint64 truncatedLevel(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<qint64>(std::trunc(std::clamp(value, -1e6, 1e6)));
}

} // namespace

// ---- Sending ----

bool ReceiverStore::admitsCommand(const YXCCommand &command)
{
    // The write gate caps what leaves; two requests it would refuse are refused here already,
    // so the user reads why at once: a raw step without the zone's scale, a dB value that is
    // not a number.
    const Zone zone = command.zone().value_or(Zone::main);
    if (command.kind() == YXCCommand::Kind::setVolume && !volumeScale(zone)) {
        setLastError(WriteGate::noVolumeRange(zone).errorDescription());
        return false;
    }
    if (command.kind() == YXCCommand::Kind::setActualVolume && !std::isfinite(command.dB())) {
        setLastError(QStringLiteral("The volume asked for is not a number."));
        return false;
    }
    return true;
}

void ReceiverStore::send(const YXCCommand &command)
{
    if (admitsCommand(command))
        spawnDetached(runSend(QPointer<ReceiverStore>(this), command), QStringLiteral("receiver command"));
}

QCoro::Task<void> ReceiverStore::runSend(QPointer<ReceiverStore> self, YXCCommand command)
{
    if (!self)
        co_return;
    const std::shared_ptr<ReceiverTransport> transport = self->transport_;
    const std::exception_ptr failure = co_await failureOf(transport->send(command));
    if (self && failure)
        self->setLastError(errorDescription(failure));
}

void ReceiverStore::sendThrottled(EditKey key, CommandBuilder builder, double value)
{
    edits_.record(key, value, clock_());
    notify(&ReceiverStore::editsChanged); // every recording notifies
    // Each value carries its own builder and the transport it was made for: a throttle made
    // before a reconnect never builds for the new receiver with the old receiver's scale.
    edits_.offer(key, ThrottledValue{value, std::move(builder), transportGeneration_, key});
}

// A drag offers a value every throttle interval; a slow receiver answers fewer. Each control
// has one command on its way at a time, and what the user asked for meanwhile goes next: the
// last value asked for, not a queue of old ones that wait for their turns.
void ReceiverStore::sendNow(const ThrottledValue &throttled)
{
    if (throttled.transportGeneration != transportGeneration_)
        return; // meant for a receiver that is no longer the current one
    ThrottledSends &sends = throttledSends_[throttled.key];
    if (sends.inFlight) {
        sends.next = throttled;
        return;
    }
    const YXCCommand command = throttled.builder(throttled.value);
    if (!admitsCommand(command))
        return;
    sends.inFlight = true;
    spawnDetached(runThrottledSends(QPointer<ReceiverStore>(this), throttled.key, command),
                  QStringLiteral("receiver command"));
}

QCoro::Task<void> ReceiverStore::runThrottledSends(QPointer<ReceiverStore> self, EditKey key, YXCCommand command)
{
    for (;;) {
        if (!self)
            co_return;
        const std::shared_ptr<ReceiverTransport> transport = self->transport_;
        const std::exception_ptr failure = co_await failureOf(transport->send(command));
        if (!self)
            co_return;
        if (failure)
            self->setLastError(errorDescription(failure));
        ThrottledSends &sends = self->throttledSends_[key];
        std::optional<ThrottledValue> next = std::move(sends.next);
        sends.next.reset();
        if (!next || next->transportGeneration != self->transportGeneration_) {
            sends.inFlight = false;
            co_return;
        }
        command = next->builder(next->value);
        if (!self->admitsCommand(command)) {
            sends.inFlight = false;
            co_return;
        }
    }
}

// ---- Builders ----

ReceiverStore::CommandBuilder ReceiverStore::volumeCommand(bool actualVolumeSupport, Zone zone, VolumeScale scale)
{
    return [actualVolumeSupport, zone, scale](double value) {
        return *volumeCommandForDB(zone, value, actualVolumeSupport, scale);
    };
}

ReceiverStore::CommandBuilder ReceiverStore::bassCommand(Zone zone, std::optional<QString> mode)
{
    return [zone, mode](double value) {
        return YXCCommand::setToneControl(zone, mode, truncatedLevel(value), std::nullopt);
    };
}

ReceiverStore::CommandBuilder ReceiverStore::trebleCommand(Zone zone, std::optional<QString> mode)
{
    return [zone, mode](double value) {
        return YXCCommand::setToneControl(zone, mode, std::nullopt, truncatedLevel(value));
    };
}

ReceiverStore::CommandBuilder ReceiverStore::subwooferCommand(Zone zone)
{
    return [zone](double value) { return YXCCommand::setSubwooferVolume(zone, truncatedLevel(value)); };
}

// ---- Commands ----

void ReceiverStore::setVolume(double dB)
{
    const Zone zone = selectedZone_;
    const auto scale = volumeScale(zone);
    if (!scale || !std::isfinite(dB))
        return;
    // The edit shows the value that will reach the receiver: the write gate holds the command
    // at the cap.
    const double cap = scale->cappedDB(settings_->maxVolumeDB());
    const double value = scale->snappedDB(dB);
    const double final = std::min(cap, value);
    const bool support = zoneSupports(ZoneFunction::actualVolume);
    sendThrottled(EditKey{EditControl::volume, zone}, volumeCommand(support, zone, *scale), final);
}

void ReceiverStore::togglePower()
{
    const Zone zone = selectedZone_;
    const std::optional<ZoneStatus> status = receiver_.zoneStatus(zone);
    const PowerState next = status && status->isOn() ? PowerState::standby : PowerState::on;
    editZoneStatus(zone, [next](ZoneStatus &s) { s.setPowerState(next); });
    send(YXCCommand::setPower(zone, next));
}

ReceiverStore::ZoneSwitch ReceiverStore::muteSwitch()
{
    return {&ZoneStatus::mute, ReceiverEdits::Switch::mute, &YXCCommand::setMute, "mute change"};
}

ReceiverStore::ZoneSwitch ReceiverStore::surroundAISwitch()
{
    return {&ZoneStatus::surroundAi, ReceiverEdits::Switch::surroundAI, &YXCCommand::setSurroundAI,
            "surround AI change"};
}

void ReceiverStore::switchZoneFlag(Zone zone, const ZoneSwitch &zoneSwitch, bool value)
{
    const std::optional<ZoneStatus> status = receiver_.zoneStatus(zone);
    const std::optional<bool> previous = status ? (*status).*zoneSwitch.flag : std::nullopt;
    edits_.setPending(zoneSwitch.pending, zone, true);
    editZoneStatus(zone, [&zoneSwitch, value](ZoneStatus &s) { s.*zoneSwitch.flag = value; });
    spawnDetached(runZoneSwitch(QPointer<ReceiverStore>(this), transport_, zone, zoneSwitch, value, previous),
                  QString::fromLatin1(zoneSwitch.what));
}

QCoro::Task<void> ReceiverStore::runZoneSwitch(QPointer<ReceiverStore> self,
                                               std::shared_ptr<ReceiverTransport> transport, Zone zone,
                                               ZoneSwitch zoneSwitch, bool value, std::optional<bool> previous)
{
    const YXCCommand command = zoneSwitch.command(zone, value);
    const std::exception_ptr failure = co_await failureOf(transport->send(command));
    if (!self)
        co_return;
    if (failure) {
        if (self->transport_ == transport)
            self->editZoneStatus(zone, [&zoneSwitch, previous](ZoneStatus &s) { s.*zoneSwitch.flag = previous; });
        self->setLastError(errorDescription(failure));
    }
    self->edits_.setPending(zoneSwitch.pending, zone, false);
}

void ReceiverStore::toggleMute()
{
    const Zone zone = selectedZone_;
    if (edits_.isPending(ReceiverEdits::Switch::mute, zone))
        return;
    const std::optional<ZoneStatus> status = receiver_.zoneStatus(zone);
    if (status && status->mute) {
        switchZoneFlag(zone, muteSwitch(), !*status->mute);
        return;
    }
    edits_.setPending(ReceiverEdits::Switch::mute, zone, true);
    spawnDetached(runMuteRead(QPointer<ReceiverStore>(this), zone), QStringLiteral("mute change"));
}

QCoro::Task<void> ReceiverStore::runMuteRead(QPointer<ReceiverStore> self, Zone zone)
{
    if (!self)
        co_return;
    const std::exception_ptr failure = co_await failureOf(self->refresh(YXCEvent::Refresh::status(zone)));
    if (!self)
        co_return;
    self->edits_.setPending(ReceiverEdits::Switch::mute, zone, false);
    if (failure) {
        if (!isSuperseded(failure))
            self->setLastError(errorDescription(failure));
        co_return;
    }
    const std::optional<ZoneStatus> status = self->receiver_.zoneStatus(zone);
    if (!status || !status->mute) {
        self->setLastError(
            YXCError::unreadable(rawValue(zone) + QStringLiteral("/getStatus"), QStringLiteral("missing 'mute'"))
                .errorDescription());
        co_return;
    }
    self->switchZoneFlag(zone, muteSwitch(), !*status->mute);
}

void ReceiverStore::setSurroundAI(bool on)
{
    const Zone zone = selectedZone_;
    if (!zoneSupports(ZoneFunction::surroundAI) || !status().contains(zone)
        || edits_.isPending(ReceiverEdits::Switch::surroundAI, zone))
        return;
    switchZoneFlag(zone, surroundAISwitch(), on);
}

void ReceiverStore::setInput(const QString &id)
{
    const Zone zone = selectedZone_;
    editZoneStatus(zone, [&id](ZoneStatus &s) { s.input = id; });
    send(YXCCommand::setInput(zone, id));
}

void ReceiverStore::setSoundProgram(const QString &id)
{
    const Zone zone = selectedZone_;
    editZoneStatus(zone, [&id](ZoneStatus &s) { s.soundProgram = id; });
    send(YXCCommand::setSoundProgram(zone, id));
}

void ReceiverStore::togglePlayback()
{
    const std::optional<PlayInfo> &info = receiver_.playInfo();
    const bool playing = info && info->isPlaying();
    if (info) {
        PlayInfo copy = *info;
        copy.setPlaying(!playing);
        setPlayInfo(copy);
    }
    send(YXCCommand::setPlayback(playing ? PlaybackAction::pause : PlaybackAction::play));
}

} // namespace tw
