/*
 * Answers receiver requests by moving each one to the main thread, working there on the shared
 * ReceiverStore, and bringing the result or the exception back to the calling thread. The public
 * coroutine methods only pick the matching OnMain member and pass it to onMainThread. There,
 * requests that depend on what the receiver supports load its metadata first, turn API types and
 * dB values into a YXCCommand and send it through perform; playback talks to the transport itself.
 * The store may go away while a request is suspended, so it is fetched again through liveStore
 * after a co_await. Failures from the store pass through translateError, which turns a read-only
 * block into an API error.
 */
#include "automation/ReceiverControlAdapter.h"

#include "automation/ReceiverStoreOperations.h"
#include "platform/RunOn.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeLevels.h"
#include "receiver/YXCError.h"
#include "store/ReceiverStore.h"

#include <QObject>

#include <optional>
#include <stdexcept>

namespace tw {
namespace {

// Whatever is not main becomes zone2, so a zone added to the API would land there without a
// warning.
Zone receiverZone(ReceiverAPI::Zone zone)
{
    return zone == ReceiverAPI::Zone::main ? Zone::main : Zone::zone2;
}

PowerState receiverPower(ReceiverAPI::PowerState power)
{
    return power == ReceiverAPI::PowerState::on ? PowerState::on : PowerState::standby;
}

// The switch has no default, which lets a compiler warn when an enumerator is added; the return
// after it covers a value outside the enumeration.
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

// 502 marks a fault on the receiver's side of the request; a bad value or name from the caller
// gets a 400 instead.
APIError receiverError(const QString &message)
{
    return APIError(502, QStringLiteral("receiver_error"), message);
}

// Runs one operation on the main thread and hands its result back on the caller's thread.
// The anchor is created on the caller's thread, so resuming "on the anchor" goes home.
template <typename T, typename... Params, typename... Args>
QCoro::Task<T> onMainThread(ReceiverControlAdapter *adapter,
                            QCoro::Task<T> (ReceiverControlAdapter::*operation)(Params...), Args... args)
{
    // Lives in the coroutine frame, so it is there for the hop back and is destroyed on the thread
    // it was created on. The arguments are taken by value for a similar reason: the frame keeps
    // its own copies while the caller's have long gone. The adapter is a plain pointer and has to
    // outlive the task.
    QObject anchor;
    co_await runOnMain();
    // C++ allows no co_await inside a catch handler, so the exception is parked here, the hop home
    // is made outside the handler, and the caller sees the exception on its own thread.
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await (adapter->*operation)(std::move(args)...);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await runOn(&anchor);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        // The result has to outlive the try block and the hop back; the optional holds it without
        // asking T for a default constructor. It is filled whenever failure is empty, which is
        // what makes the dereference below valid.
        std::optional<T> result;
        try {
            result = co_await (adapter->*operation)(std::move(args)...);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await runOn(&anchor);
        if (failure)
            std::rethrow_exception(failure);
        T value = std::move(*result);
        co_return value;
    }
}

} // namespace

ReceiverControlAdapter::ReceiverControlAdapter(ReceiverStore &store) : store_(&store) {}

// A fixed constant, answered on the calling thread without touching the store. stepVolumeOnMain
// prefers the step of the zone's own scale and falls back to this one.
double ReceiverControlAdapter::volumeStepDb() const
{
    return kVolumeGridDB;
}

// Does not return normally: it throws either the translated error or the one it was given. The
// pointer must not be null, since rethrowing a null exception_ptr is undefined, hence the test
// before each call. Exceptions other than YXCError match no handler here and leave with their own
// type.
void ReceiverControlAdapter::translateError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const YXCError &e) {
        // A bare throw passes the current exception on as it is, so other kinds of YXCError reach
        // the caller untranslated.
        if (e.kind() != YXCError::Kind::readOnlyBlocked)
            throw;
        throw APIError(502, QStringLiteral("read_only"),
                       QStringLiteral("Tonewick is running read-only (--read-only), so it blocked ") + e.path()
                           + QStringLiteral(" before it reached the receiver. Nothing was changed."));
    }
}

// Tests the pointer at each call, so it should be called anew after a co_await; a reference kept
// from before the suspension could point to a store that is gone.
ReceiverStore &ReceiverControlAdapter::liveStore() const
{
    if (!store_)
        throw std::runtime_error("Tonewick is shutting down.");
    return *store_;
}

// Methods that read features or name entries await this first, because those come from records the
// store may not have loaded yet.
QCoro::Task<void> ReceiverControlAdapter::ensureMetadata()
{
    std::exception_ptr failure;
    try {
        co_await StoreOperations::ensureMetadata(liveStore());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        translateError(failure);
}

QCoro::Task<void> ReceiverControlAdapter::perform(YXCCommand command, Zone zone)
{
    std::exception_ptr failure;
    try {
        // liveStore stands inside the try, so the shutdown error takes the same way out as a
        // failed send; translateError lets it through as it is.
        co_await StoreOperations::performCapped(liveStore(), std::move(command), zone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        translateError(failure);
}

// ---- status ----

QCoro::Task<ReceiverStatus> ReceiverControlAdapter::status(ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::statusOnMain, zone);
}

QCoro::Task<ReceiverStatus> ReceiverControlAdapter::statusOnMain(ReceiverAPI::Zone apiZone)
{
    // The metadata comes before the refresh because the volume scale, the sound mode and the
    // subwoofer level below are worked out from the zone's features.
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    std::exception_ptr failure;
    try {
        co_await liveStore().refresh(YXCEvent::Refresh::status(zone));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        translateError(failure);

    // Fetched after the refresh has ended. Nothing suspends between here and the play info
    // refresh, so this reference and the iterator stay valid for as long as they are used.
    ReceiverStore &store = liveStore();
    const auto found = store.status().find(zone);
    if (found == store.status().end())
        throw receiverError(QStringLiteral("The receiver sent no status for ") + rawValue(zone) + QStringLiteral("."));
    const ZoneStatus zoneStatus = found->second;
    const std::optional<Features> features = store.features();
    const std::optional<ZoneFeatures> zoneFeatures =
        features ? features->zoneFeatures(zone) : std::optional<ZoneFeatures>();
    const std::optional<VolumeScale> scale = zoneFeatures ? zoneFeatures->volumeScale() : std::nullopt;

    ReceiverStatus result;
    result.zone = apiZone;
    result.power = zoneStatus.power == QStringLiteral("on") ? ReceiverAPI::PowerState::on
                                                            : ReceiverAPI::PowerState::standby;
    // A status without a usable volume is reported as 0 dB, and one without a mute flag as not
    // muted.
    result.volumeDb = zoneVolumeDB(zoneStatus, scale).value_or(0);
    result.mute = zoneStatus.mute.value_or(false);

    if (zoneStatus.input) {
        // Three names in rising order of preference: the bare id, the text sent with the status,
        // and the entry whose id matches. With id hdmi1, text Player and no matching entry the
        // answer is Player; with an entry named Cinema for hdmi1 it is Cinema.
        result.input = zoneStatus.inputText.value_or(*zoneStatus.input);
        for (const FriendlyNames::Entry &entry : StoreOperations::inputEntries(store, zone)) {
            if (entry.id == *zoneStatus.input) {
                result.input = entry.name;
                break;
            }
        }
    }
    // Reported just for zones whose features list sound programs. An id without an entry is shown
    // as it is.
    if (zoneFeatures && zoneFeatures->soundProgramList && zoneStatus.soundProgram) {
        result.soundMode = *zoneStatus.soundProgram;
        for (const FriendlyNames::Entry &entry : StoreOperations::soundModeEntries(store, zone)) {
            if (entry.id == *zoneStatus.soundProgram) {
                result.soundMode = entry.name;
                break;
            }
        }
    }
    // Bass and treble are filled separately; a part the receiver left out stays unset in the
    // result rather than becoming 0.
    if (zoneStatus.toneControl) {
        if (zoneStatus.toneControl->bass)
            result.bass = toneLevelDB(*zoneStatus.toneControl->bass);
        if (zoneStatus.toneControl->treble)
            result.treble = toneLevelDB(*zoneStatus.toneControl->treble);
    }
    // Needs both the zone's declared support and a value in the status, so a value from a zone
    // that does not claim the function is left out.
    if (zoneFeatures && zoneFeatures->funcList.contains(QStringLiteral("subwoofer_volume"))
        && zoneStatus.subwooferVolume)
        result.subwoofer = toneLevelDB(*zoneStatus.subwooferVolume);

    const std::optional<InputFeature> inputFeature =
        (zoneStatus.input && features) ? features->inputFeature(*zoneStatus.input) : std::nullopt;
    // Play info is asked for when the current input is of the netusb type; for other inputs
    // nowPlaying stays unset.
    if (inputFeature && inputFeature->playInfoType == QStringLiteral("netusb")) {
        try {
            co_await liveStore().refresh(YXCEvent::Refresh::playInfo());
        } catch (...) {
            // what is playing is a detail; the status stands without a fresh one
        }
        // Reads whatever record the store holds, which after a failed refresh may be an earlier
        // one. This liveStore call is outside the try, so a store that went away during the wait
        // does fail the request.
        if (const std::optional<PlayInfo> &playInfo = liveStore().playInfo())
            result.nowPlaying = NowPlaying{playInfo->playback, playInfo->artist, playInfo->album, playInfo->track};
    }
    co_return result;
}

// ---- plain commands ----

QCoro::Task<void> ReceiverControlAdapter::setPower(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setPowerOnMain, power, zone);
}

QCoro::Task<void> ReceiverControlAdapter::setPowerOnMain(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone)
{
    co_await perform(YXCCommand::setPower(receiverZone(zone), receiverPower(power)), receiverZone(zone));
}

QCoro::Task<void> ReceiverControlAdapter::setMute(bool muted, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setMuteOnMain, muted, zone);
}

QCoro::Task<void> ReceiverControlAdapter::setMuteOnMain(bool muted, ReceiverAPI::Zone zone)
{
    co_await perform(YXCCommand::setMute(receiverZone(zone), muted), receiverZone(zone));
}

QCoro::Task<void> ReceiverControlAdapter::setSubwoofer(double db, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setSubwooferOnMain, db, zone);
}

QCoro::Task<void> ReceiverControlAdapter::setSubwooferOnMain(double db, ReceiverAPI::Zone zone)
{
    // Converted before anything is sent, so an unusable level ends the request with a 400 and
    // leaves the receiver alone. 2.5 dB becomes 5 half steps. No metadata is needed for this
    // conversion.
    const qint64 raw = StoreOperations::halfDbSteps(db);
    co_await perform(YXCCommand::setSubwooferVolume(receiverZone(zone), raw), receiverZone(zone));
}

// ---- volume ----

QCoro::Task<void> ReceiverControlAdapter::setVolume(double db, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setVolumeOnMain, db, zone);
}

QCoro::Task<void> ReceiverControlAdapter::setVolumeOnMain(double db, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    // volumeCommandForDb gives no command while the features are missing, so they are loaded
    // first; otherwise the first request after a start could fail with the range error below.
    co_await ensureMetadata();
    const std::optional<YXCCommand> command = StoreOperations::volumeCommandForDb(liveStore(), zone, db);
    // A missing range is the receiver's shortfall and gives a 502; a value that is no level at all
    // has already thrown a 400 from volumeCommandForDb.
    if (!command)
        throw receiverError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                            + QStringLiteral("."));
    co_await perform(*command, zone);
}

QCoro::Task<void> ReceiverControlAdapter::stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::stepVolumeOnMain, direction, zone);
}

QCoro::Task<void> ReceiverControlAdapter::stepVolumeOnMain(VolumeStepDirection direction, ReceiverAPI::Zone zone)
{
    // Reads a fresh status and then sets an absolute level: from -40 dB with a step of 0.5, up
    // asks for -39.5 and down for -40.5. It calls the OnMain members directly because it already
    // runs on the main thread.
    const ReceiverStatus current = co_await statusOnMain(zone);
    const std::optional<VolumeScale> scale = liveStore().volumeScale(receiverZone(zone));
    const double step = scale ? scale->stepDB() : kVolumeGridDB;
    const double target = direction == VolumeStepDirection::up ? current.volumeDb + step : current.volumeDb - step;
    co_await setVolumeOnMain(target, zone);
}

QCoro::Task<double> ReceiverControlAdapter::volumeCapDb(ReceiverAPI::Zone)
{
    // The zone is dropped because the maximum is one setting shared by the zones. The hop is still
    // made, as the settings belong to the store.
    return onMainThread(this, &ReceiverControlAdapter::volumeCapOnMain);
}

QCoro::Task<double> ReceiverControlAdapter::volumeCapOnMain()
{
    const double cap = liveStore().settings().maxVolumeDB();
    co_return cap;
}

// ---- names ----

QCoro::Task<void> ReceiverControlAdapter::setInput(QString name, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setInputOnMain, std::move(name), zone);
}

QCoro::Task<void> ReceiverControlAdapter::setInputOnMain(QString name, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    // The name must match exactly, case included, and the first entry wins when two share a name.
    // The coroutine returns right after the send, so the list is not walked any further once it
    // has been suspended.
    for (const FriendlyNames::Entry &entry : StoreOperations::inputEntries(liveStore(), zone)) {
        if (entry.name == name) {
            co_await perform(YXCCommand::setInput(zone, entry.id), zone);
            co_return;
        }
    }
    // The caller chose a name this zone does not have, so this is a 400 and nothing is sent.
    throw APIError(400, QStringLiteral("unknown_input"),
                   QStringLiteral("No input called \"") + name + QStringLiteral("\" in ") + rawValue(zone)
                       + QStringLiteral("."));
}

QCoro::Task<void> ReceiverControlAdapter::setSoundMode(QString name, ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setSoundModeOnMain, std::move(name), zone);
}

QCoro::Task<void> ReceiverControlAdapter::setSoundModeOnMain(QString name, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    // Matches as setInputOnMain does, against the display names soundModesOnMain hands out; the
    // command carries the entry's id.
    for (const FriendlyNames::Entry &entry : StoreOperations::soundModeEntries(liveStore(), zone)) {
        if (entry.name == name) {
            co_await perform(YXCCommand::setSoundProgram(zone, entry.id), zone);
            co_return;
        }
    }
    throw APIError(400, QStringLiteral("unknown_sound_mode"),
                   QStringLiteral("No sound mode called \"") + name + QStringLiteral("\" in ") + rawValue(zone)
                       + QStringLiteral("."));
}

QCoro::Task<QStringList> ReceiverControlAdapter::inputs(ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::inputsOnMain, zone);
}

QCoro::Task<QStringList> ReceiverControlAdapter::inputsOnMain(ReceiverAPI::Zone zone)
{
    co_await ensureMetadata();
    QStringList names;
    // Gives the names in the order of the entries, the same names setInputOnMain compares with, so
    // a listed name can be sent back unchanged.
    for (const FriendlyNames::Entry &entry : StoreOperations::inputEntries(liveStore(), receiverZone(zone)))
        names.append(entry.name);
    co_return names;
}

QCoro::Task<QStringList> ReceiverControlAdapter::soundModes(ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::soundModesOnMain, zone);
}

QCoro::Task<QStringList> ReceiverControlAdapter::soundModesOnMain(ReceiverAPI::Zone zone)
{
    co_await ensureMetadata();
    QStringList names;
    for (const FriendlyNames::Entry &entry : StoreOperations::soundModeEntries(liveStore(), receiverZone(zone)))
        names.append(entry.name);
    co_return names;
}

// ---- tone and playback ----

QCoro::Task<void> ReceiverControlAdapter::setTone(std::optional<double> bass, std::optional<double> treble,
                                                  ReceiverAPI::Zone zone)
{
    return onMainThread(this, &ReceiverControlAdapter::setToneOnMain, bass, treble, zone);
}

QCoro::Task<void> ReceiverControlAdapter::setToneOnMain(std::optional<double> bass, std::optional<double> treble,
                                                        ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    // Stays empty unless the zone lists manual among its tone control modes; the command then
    // names no mode.
    std::optional<QString> mode;
    if (const std::optional<Features> &features = liveStore().features()) {
        const std::optional<ZoneFeatures> zoneFeatures = features->zoneFeatures(zone);
        if (zoneFeatures && zoneFeatures->toneControlModeList
            && zoneFeatures->toneControlModeList->contains(QStringLiteral("manual")))
            mode = QStringLiteral("manual");
    }
    // A part the caller left out stays absent in the command instead of being sent as 0. Both
    // conversions come before the send, so one bad value stops the whole request.
    std::optional<qint64> bassRaw;
    std::optional<qint64> trebleRaw;
    if (bass)
        bassRaw = StoreOperations::halfDbSteps(*bass);
    if (treble)
        trebleRaw = StoreOperations::halfDbSteps(*treble);
    co_await perform(YXCCommand::setToneControl(zone, mode, bassRaw, trebleRaw), zone);
}

QCoro::Task<void> ReceiverControlAdapter::playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone)
{
    return onMainThread(this, &ReceiverControlAdapter::playbackOnMain, action);
}

QCoro::Task<void> ReceiverControlAdapter::playbackOnMain(ReceiverAPI::PlaybackAction action)
{
    std::exception_ptr failure;
    try {
        // The shared pointer keeps this transport alive until the send has ended, even if the
        // store takes another one meanwhile. Playback goes round perform because it belongs to no
        // zone and needs the play info afterwards, not a zone's status.
        const std::shared_ptr<ReceiverTransport> transport = liveStore().transport();
        if (!transport)
            throw std::runtime_error("No receiver is set up.");
        co_await transport->send(YXCCommand::setPlayback(receiverAction(action)));
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the refresh, so a failed command is reported and no play info is fetched for
    // it.
    if (failure)
        translateError(failure);
    try {
        co_await liveStore().refresh(YXCEvent::Refresh::playInfo());
    } catch (...) {
        // the command reached the receiver; the next refresh brings what is playing
    }
}

} // namespace tw
