#include "automation/StoreReceiverControl.h"

#include "automation/ReceiverStoreOperations.h"
#include "platform/Outcome.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeLevels.h"
#include "receiver/YXCError.h"
#include "store/ReceiverStore.h"

#include <QObject>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tw {
namespace {

Zone receiverZone(ReceiverAPI::Zone zone)
{
    return zone == ReceiverAPI::Zone::main ? Zone::main : Zone::zone2;
}

PowerState receiverPower(ReceiverAPI::PowerState power)
{
    return power == ReceiverAPI::PowerState::on ? PowerState::on : PowerState::standby;
}

PlaybackAction receiverAction(ReceiverAPI::PlaybackAction action)
{
    switch (action) {
    case ReceiverAPI::PlaybackAction::play:
        return PlaybackAction::play;
    case ReceiverAPI::PlaybackAction::pause:
        return PlaybackAction::pause;
    case ReceiverAPI::PlaybackAction::next:
        return PlaybackAction::next;
    case ReceiverAPI::PlaybackAction::previous:
        return PlaybackAction::previous;
    }
    return PlaybackAction::play;
}

APIError receiverError(const QString &message)
{
    return APIError(502, QStringLiteral("receiver_error"), message);
}

} // namespace

StoreReceiverControl::StoreReceiverControl(ReceiverStore &store) : store_(&store) {}

double StoreReceiverControl::volumeStepDb() const
{
    return kVolumeGridDB;
}

void StoreReceiverControl::translateError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const YXCError &e) {
        if (e.kind() != YXCError::Kind::readOnlyBlocked)
            throw;
        throw APIError(502, QStringLiteral("read_only"),
                       QStringLiteral("Tonewick is running read-only (--read-only), so it blocked ") + e.path()
                           + QStringLiteral(" before it reached the receiver. Nothing was changed."));
    }
}

ReceiverStore &StoreReceiverControl::liveStore() const
{
    if (!store_)
        throw std::runtime_error("Tonewick is shutting down.");
    return *store_;
}

QCoro::Task<void> StoreReceiverControl::ensureMetadata()
{
    const std::exception_ptr failure = co_await failureOf(StoreOperations::ensureMetadata(liveStore()));
    if (failure)
        translateError(failure);
}

QCoro::Task<YXCCommand> StoreReceiverControl::perform(YXCCommand command, Zone zone)
{
    const Outcome<YXCCommand> sent = co_await outcomeOf(
        StoreOperations::perform(liveStore(), calls_, std::move(command), YXCEvent::Refresh::status(zone)));
    if (sent.failure)
        translateError(sent.failure);
    const YXCCommand result = *sent.value;
    co_return result;
}

// ---- status ----

QCoro::Task<ReceiverStatus> StoreReceiverControl::status(ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    const std::exception_ptr failure = co_await failureOf(liveStore().refresh(YXCEvent::Refresh::status(zone)));
    if (failure)
        translateError(failure);

    ReceiverStore &store = liveStore();
    const auto found = store.status().find(zone);
    if (found == store.status().end())
        throw receiverError(QStringLiteral("The receiver sent no status for ") + rawValue(zone) + QStringLiteral("."));
    const ZoneStatus zoneStatus = found->second;
    const std::optional<Features> &features = store.features();
    const std::optional<ZoneFeatures> zoneFeatures =
        features ? features->zoneFeatures(zone) : std::optional<ZoneFeatures>();
    const std::optional<VolumeScale> scale = zoneFeatures ? zoneFeatures->volumeScale() : std::nullopt;

    ReceiverStatus result;
    result.zone = apiZone;
    result.power = zoneStatus.isOn() ? ReceiverAPI::PowerState::on : ReceiverAPI::PowerState::standby;
    result.volumeDb = zoneVolumeDB(zoneStatus, scale).value_or(0);
    result.mute = zoneStatus.mute.value_or(false);

    if (zoneStatus.input) {
        result.input = zoneStatus.inputText.value_or(*zoneStatus.input);
        for (const FriendlyNames::Entry &entry : store.inputEntries(zone)) {
            if (entry.id == *zoneStatus.input) {
                result.input = entry.name;
                break;
            }
        }
    }
    if (zoneFeatures && zoneFeatures->soundProgramList && zoneStatus.soundProgram) {
        result.soundMode = *zoneStatus.soundProgram;
        for (const FriendlyNames::Entry &entry : store.soundProgramEntries(zone)) {
            if (entry.id == *zoneStatus.soundProgram) {
                result.soundMode = entry.name;
                break;
            }
        }
    }
    if (zoneStatus.toneControl) {
        if (zoneStatus.toneControl->bass)
            result.bass = toneLevelDB(*zoneStatus.toneControl->bass);
        if (zoneStatus.toneControl->treble)
            result.treble = toneLevelDB(*zoneStatus.toneControl->treble);
    }
    if (zoneFeatures && zoneFeatures->supports(ZoneFunction::subwooferVolume) && zoneStatus.subwooferVolume)
        result.subwoofer = toneLevelDB(*zoneStatus.subwooferVolume);

    const std::optional<InputFeature> inputFeature =
        (zoneStatus.input && features) ? features->inputFeature(*zoneStatus.input) : std::nullopt;
    if (inputFeature && inputFeature->isNetUSB()) {
        // What is playing is a detail: the status stands without a fresh one.
        co_await failureOf(liveStore().refresh(YXCEvent::Refresh::playInfo()));
        if (const std::optional<PlayInfo> &playInfo = liveStore().playInfo())
            result.nowPlaying = NowPlaying{playInfo->playback, playInfo->artist, playInfo->album, playInfo->track};
    }
    co_return result;
}

// ---- plain commands ----

QCoro::Task<void> StoreReceiverControl::setPower(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone)
{
    co_await perform(YXCCommand::setPower(receiverZone(zone), receiverPower(power)), receiverZone(zone));
}

QCoro::Task<void> StoreReceiverControl::setMute(bool muted, ReceiverAPI::Zone zone)
{
    co_await perform(YXCCommand::setMute(receiverZone(zone), muted), receiverZone(zone));
}

QCoro::Task<void> StoreReceiverControl::setSubwoofer(double db, ReceiverAPI::Zone zone)
{
    const qint64 raw = StoreOperations::halfDbSteps(db);
    co_await perform(YXCCommand::setSubwooferVolume(receiverZone(zone), raw), receiverZone(zone));
}

// ---- volume ----

QCoro::Task<double> StoreReceiverControl::setVolume(double db, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    const std::optional<YXCCommand> command = StoreOperations::volumeCommandForDb(liveStore(), zone, db);
    if (!command)
        throw receiverError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                            + QStringLiteral("."));
    const YXCCommand sent = co_await perform(*command, zone);
    // The answer is the volume that went out, as the command wrote it: on the zone's grid, and
    // lower than asked when the maximum held the command down.
    const ReceiverStore &store = liveStore();
    const double fallback = std::min(db, store.settings().maxVolumeDB());
    co_return commandVolumeDB(sent, store.volumeScale(zone)).value_or(fallback);
}

QCoro::Task<void> StoreReceiverControl::stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone zone)
{
    const ReceiverStatus current = co_await status(zone);
    const std::optional<VolumeScale> scale = liveStore().volumeScale(receiverZone(zone));
    const double step = scale ? scale->stepDB() : kVolumeGridDB;
    const double target = direction == VolumeStepDirection::up ? current.volumeDb + step : current.volumeDb - step;
    co_await setVolume(target, zone);
}

QCoro::Task<double> StoreReceiverControl::volumeCapDb(ReceiverAPI::Zone)
{
    const double cap = liveStore().settings().maxVolumeDB();
    co_return cap;
}

// ---- names ----

QCoro::Task<void> StoreReceiverControl::setInput(QString name, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    for (const FriendlyNames::Entry &entry : liveStore().inputEntries(zone)) {
        if (entry.name == name) {
            co_await perform(YXCCommand::setInput(zone, entry.id), zone);
            co_return;
        }
    }
    throw APIError(400, QStringLiteral("unknown_input"),
                   QStringLiteral("No input called \"") + name + QStringLiteral("\" in ") + rawValue(zone)
                       + QStringLiteral("."));
}

QCoro::Task<void> StoreReceiverControl::setSoundMode(QString name, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    for (const FriendlyNames::Entry &entry : liveStore().soundProgramEntries(zone)) {
        if (entry.name == name) {
            co_await perform(YXCCommand::setSoundProgram(zone, entry.id), zone);
            co_return;
        }
    }
    throw APIError(400, QStringLiteral("unknown_sound_mode"),
                   QStringLiteral("No sound mode called \"") + name + QStringLiteral("\" in ") + rawValue(zone)
                       + QStringLiteral("."));
}

QCoro::Task<QStringList> StoreReceiverControl::inputs(ReceiverAPI::Zone zone)
{
    co_await ensureMetadata();
    QStringList names;
    for (const FriendlyNames::Entry &entry : liveStore().inputEntries(receiverZone(zone)))
        names.append(entry.name);
    co_return names;
}

QCoro::Task<QStringList> StoreReceiverControl::soundModes(ReceiverAPI::Zone zone)
{
    co_await ensureMetadata();
    QStringList names;
    for (const FriendlyNames::Entry &entry : liveStore().soundProgramEntries(receiverZone(zone)))
        names.append(entry.name);
    co_return names;
}

// ---- tone and playback ----

QCoro::Task<void> StoreReceiverControl::setTone(std::optional<double> bass, std::optional<double> treble,
                                              ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    std::optional<QString> mode;
    if (const std::optional<Features> &features = liveStore().features()) {
        if (const std::optional<ZoneFeatures> zoneFeatures = features->zoneFeatures(zone))
            mode = zoneFeatures->toneControlMode();
    }
    std::optional<qint64> bassRaw;
    std::optional<qint64> trebleRaw;
    if (bass)
        bassRaw = StoreOperations::halfDbSteps(*bass);
    if (treble)
        trebleRaw = StoreOperations::halfDbSteps(*treble);
    co_await perform(YXCCommand::setToneControl(zone, mode, bassRaw, trebleRaw), zone);
}

QCoro::Task<void> StoreReceiverControl::playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone)
{
    const YXCCommand command = YXCCommand::setPlayback(receiverAction(action));
    const std::exception_ptr failure = co_await failureOf(
        StoreOperations::perform(liveStore(), calls_, command, YXCEvent::Refresh::playInfo()));
    if (failure)
        translateError(failure);
}

void StoreReceiverControl::quit()
{
    calls_.quit();
}

} // namespace tw
