/*
 * Carries out receiver requests directly on a ReceiverStore. Most methods map the API types, load
 * metadata where they need it and send through perform, which goes by way of the shared calls_ and
 * asks for a status read-back; failures of these steps go through translateError. Volume steps are
 * chained per zone: steps_ keeps the latest step's outcome, and stepBase waits for it and for
 * volume commands under way before it falls back on reading the receiver. The store is looked up
 * again through liveStore after a suspension, since it may have gone meanwhile.
 */
#include "automation/StoreReceiverControl.h"

#include "automation/ReceiverStoreOperations.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/SharedOutcome.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/TransportError.h"
#include "receiver/VolumeLevels.h"
#include "receiver/YXCError.h"
#include "receiver/YXCClient.h"
#include "store/ReceiverStore.h"
#include "store/StoreErrors.h"

#include <QObject>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tw {
namespace {

// Whatever is not main becomes zone2, so a further API zone would need its own case here.
Zone receiverZone(ReceiverAPI::Zone zone)
{
    return zone == ReceiverAPI::Zone::main ? Zone::main : Zone::zone2;
}

PowerState receiverPower(ReceiverAPI::PowerState power)
{
    return power == ReceiverAPI::PowerState::on ? PowerState::on : PowerState::standby;
}

// No default in the switch, so a compiler can point out a new enumerator; the last return covers
// values outside the enumeration.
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

// For answers the receiver failed to give. Errors in what the caller asked for are thrown as 400
// instead.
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

// Throws in every case and needs a non-null pointer, which callers make sure of by testing first.
// An unanswered request becomes a 504 and a read-only block a 502; other kinds, and other
// exception types, go on unchanged.
void StoreReceiverControl::translateError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &e) {
        // Sent, and no answer in time: the receiver may still carry it out, so this is no
        // failure of the receiver's but a gateway's time-out.
        if (e.kind() != TransportError::Kind::unanswered)
            throw;
        throw APIError(504, QStringLiteral("receiver_timeout"), e.errorDescription());
    } catch (const YXCError &e) {
        if (e.kind() != YXCError::Kind::readOnlyBlocked)
            throw;
        throw APIError(502, QStringLiteral("read_only"),
                       QStringLiteral("Tonewick is running read-only (--read-only), so it blocked ") + e.path()
                           + QStringLiteral(" before it reached the receiver. Nothing was changed."));
    }
}

// Meant to be called again after each suspension instead of keeping the reference, because the
// pointer is tested just at the moment of the call.
ReceiverStore &StoreReceiverControl::liveStore() const
{
    if (!store_)
        throw std::runtime_error("Tonewick is shutting down.");
    return *store_;
}

QCoro::Task<void> StoreReceiverControl::ensureMetadata()
{
    // failureOf hands the exception back as a value, so it can be translated outside a catch
    // handler. A null result means both records are there or were fetched.
    const std::exception_ptr failure = co_await failureOf(StoreOperations::ensureMetadata(liveStore()));
    if (failure)
        translateError(failure);
}

// Returns the command as it went out, not as it was given; setVolume relies on this to report the
// level really sent. A command still unsent at leaveBy is dropped.
QCoro::Task<YXCCommand> StoreReceiverControl::perform(YXCCommand command, Zone zone,
                                                      std::optional<std::chrono::steady_clock::time_point> leaveBy)
{
    const Outcome<YXCCommand> sent = co_await outcomeOf(
        StoreOperations::perform(liveStore(), calls_, std::move(command), YXCEvent::Refresh::status(zone), leaveBy));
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
    // Awaited here, unlike the read-back after a command, because this answer is built from the
    // refreshed status.
    const std::exception_ptr failure = co_await failureOf(liveStore().refresh(YXCEvent::Refresh::status(zone)));
    if (failure)
        translateError(failure);

    ReceiverStore &store = liveStore();
    const auto found = store.status().find(zone);
    if (found == store.status().end())
        throw receiverError(QStringLiteral("The receiver sent no status for ") + rawValue(zone) + QStringLiteral("."));
    const ZoneStatus zoneStatus = found->second;
    // A reference into the store, last read for inputFeature, before the next co_await. Code that
    // needs the features after that point has to fetch them again.
    const std::optional<Features> &features = store.features();
    const std::optional<ZoneFeatures> zoneFeatures =
        features ? features->zoneFeatures(zone) : std::optional<ZoneFeatures>();
    const std::optional<VolumeScale> scale = zoneFeatures ? zoneFeatures->volumeScale() : std::nullopt;

    ReceiverStatus result;
    result.zone = apiZone;
    result.power = zoneStatus.isOn() ? ReceiverAPI::PowerState::on : ReceiverAPI::PowerState::standby;
    // With no usable volume in the status this shows 0 dB. readVolume treats the same case as an
    // error, because a step must not count from a made-up level.
    result.volumeDb = zoneVolumeDB(zoneStatus, scale).value_or(0);
    result.mute = zoneStatus.mute.value_or(false);

    if (zoneStatus.input) {
        // Starts with the text from the status, or the bare id without one, and lets a matching
        // entry's name replace it.
        result.input = zoneStatus.inputText.value_or(*zoneStatus.input);
        for (const FriendlyNames::Entry &entry : store.inputEntries(zone)) {
            if (entry.id == *zoneStatus.input) {
                result.input = entry.name;
                break;
            }
        }
    }
    // Left unset for a zone whose features list no sound programs, even if its status names one.
    if (zoneFeatures && zoneFeatures->soundProgramList && zoneStatus.soundProgram) {
        result.soundMode = *zoneStatus.soundProgram;
        for (const FriendlyNames::Entry &entry : store.soundProgramEntries(zone)) {
            if (entry.id == *zoneStatus.soundProgram) {
                result.soundMode = entry.name;
                break;
            }
        }
    }
    // Each part is reported on its own; one the receiver did not send stays unset.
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
    // For other kinds of input no play info is fetched and nowPlaying stays unset.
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
    // Throws a 400 for an unusable level before the command is built, so nothing goes out.
    const qint64 raw = StoreOperations::halfDbSteps(db);
    co_await perform(YXCCommand::setSubwooferVolume(receiverZone(zone), raw), receiverZone(zone));
}

// ---- volume ----

QCoro::Task<double> StoreReceiverControl::setVolume(double db, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    // Without features volumeCommandForDb has no grid to work with and returns nothing, so this
    // wait has to come first.
    co_await ensureMetadata();
    const std::optional<YXCCommand> command = StoreOperations::volumeCommandForDb(liveStore(), zone, db);
    if (!command)
        throw receiverError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                            + QStringLiteral("."));
    const YXCCommand sent = co_await perform(*command, zone);
    // The answer is the volume that went out, as the command wrote it: on the zone's grid, and
    // lower than asked when the maximum held the command down.
    const ReceiverStore &store = liveStore();
    // Used when the sent command cannot be turned back into dB. Asked for -10 with a maximum of
    // -20 it gives -20, in line with a command held down to the maximum.
    const double fallback = std::min(db, store.settings().maxVolumeDB());
    co_return commandVolumeDB(sent, store.volumeScale(zone)).value_or(fallback);
}

// A step is one command like any other: it leaves within the wait of a turn or is not sent, and
// has the bound of a request for its answer. It takes its place among the zone's volume commands
// as it comes, and counts from the last of them before it that the receiver took (or may take):
// from a volume command under way, or the step before it, once that is off the wire; from the
// receiver's status when nothing is under way.
QCoro::Task<void> StoreReceiverControl::stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    // One deadline, fixed at the start, covers the metadata, the wait for earlier commands, the
    // volume read and the turn to be sent. The steady clock keeps it unaffected by changes of the
    // system time.
    const auto leaveBy = std::chrono::steady_clock::now() + kReceiverTurnWait;
    // Settled with nothing when this step ends without leaving; else as its command ends.
    struct Place {
        WriteGate::VolumeTaken taken;
        // As a destructor it runs on every way out, exceptions included, so a later step waiting
        // on this place is let go and does not sit until its own deadline.
        ~Place() { taken.succeed(std::nullopt); }
    } mine;
    std::optional<WriteGate::VolumeTaken> before;
    // A settled predecessor has nothing left to wait for; stepBase then counts from commands under
    // way or from the receiver.
    if (const auto last = steps_.find(zone); last != steps_.end() && !last->second.isSettled())
        before = last->second;
    // No suspension lies between finding the predecessor and taking its place, so two steps cannot
    // line up behind the same one and the order of the calls is kept. Moving this below a co_await
    // would break that.
    steps_.insert_or_assign(zone, mine.taken);

    co_await ensureMetadata();
    const double from = co_await stepBase(zone, before, leaveBy);
    ReceiverStore &store = liveStore();
    const std::optional<VolumeScale> scale = store.volumeScale(zone);
    const double step = scale ? scale->stepDB() : kVolumeGridDB;
    const double target = direction == VolumeStepDirection::up ? from + step : from - step;
    // The cap test of a step up, against the volume the step counts from.
    const double cap = store.settings().maxVolumeDB();
    // A step up beyond the maximum is refused instead of being held down: from -20 with a step of
    // 0.5 and a cap of -20 the target -19.5 throws, while a target equal to the cap passes. A step
    // down is not tested, so a volume already above the cap can still be lowered.
    if (direction == VolumeStepDirection::up && target > cap)
        throw APIError::volumeAboveCap(target, cap);
    const std::optional<YXCCommand> command = StoreOperations::volumeCommandForDb(store, zone, target);
    if (!command)
        throw receiverError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                            + QStringLiteral("."));
    // A QCoro task starts running when it is called, so the command has reached the transport by
    // the next statement. Awaiting it right here would link this step's place to the command too
    // late for steps waiting behind it.
    QCoro::Task<YXCCommand> sending = perform(*command, zone, leaveBy);
    // The command is in the zone's ledger from the moment it was given to the transport.
    if (const std::optional<WriteGate::VolumeTaken> own = liveStore().volumeUnderWay(zone))
        mine.taken.follow(*own);
    co_await std::move(sending);
}

// Gives the volume a step counts from, by waiting out whatever could still change it. If the
// status says -40 and a first step up to -39.5 is on its way, a second step waits for it, gets
// -39.5 and goes to -39; counting from the status would have sent -39.5 twice.
QCoro::Task<double> StoreReceiverControl::stepBase(Zone zone, std::optional<WriteGate::VolumeTaken> stepBefore,
                                                   std::chrono::steady_clock::time_point leaveBy)
{
    // Rounds up to whole milliseconds, so 0.4 ms left waits 1 ms and not 0, and a deadline already
    // passed gives 0 instead of a negative wait.
    const auto left = [leaveBy] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::ceil<std::chrono::milliseconds>(leaveBy - std::chrono::steady_clock::now()));
    };
    // The volume of a command the receiver took, or may take; absent for one it did not.
    const auto takenDB = [this, zone](const std::optional<YXCCommand> &taken) -> std::optional<double> {
        if (!taken)
            return std::nullopt;
        return commandVolumeDB(*taken, liveStore().volumeScale(zone));
    };
    std::optional<double> from;
    if (stepBefore) {
        // Two layers of optional: an empty outer one means the wait ran out, an empty inner one
        // that the receiver did not take the command. Running out of time ends the step as busy; a
        // command not taken just leaves from empty.
        const std::optional<std::optional<YXCCommand>> taken = co_await stepBefore->waitFor(left());
        if (!taken)
            throw TransportError::busy();
        from = takenDB(*taken);
    }
    for (;;) {
        // Asked again after each wait, because another volume command may have started meanwhile.
        // The last one decides: if it was not taken, from is emptied again and the receiver has to
        // be read.
        for (std::optional<WriteGate::VolumeTaken> under = liveStore().volumeUnderWay(zone); under;
             under = liveStore().volumeUnderWay(zone)) {
            const std::optional<std::optional<YXCCommand>> taken = co_await under->waitFor(left());
            if (!taken)
                throw TransportError::busy();
            from = takenDB(*taken);
        }
        if (from)
            co_return *from;
        // Nothing to count from: the receiver's own volume, and then whatever came meanwhile.
        from = co_await readVolume(zone, leaveBy);
    }
}

namespace {

// Both arguments are by value because this runs detached and may outlive the step that started it.
// A failure is passed on through done, not thrown where nobody awaits it; the bool carries no
// meaning beyond the read having ended.
QCoro::Task<void> settleAs(QCoro::Task<void> work, SharedOutcome<bool> done)
{
    const Failure failure = co_await failureOf(std::move(work));
    if (failure)
        done.fail(failure);
    else
        done.succeed(true);
}

} // namespace

QCoro::Task<double> StoreReceiverControl::readVolume(Zone zone, std::chrono::steady_clock::time_point leaveBy)
{
    // The read goes on by itself past the bound; the step then is not sent.
    SharedOutcome<bool> read;
    spawnDetached(settleAs(liveStore().refresh(YXCEvent::Refresh::status(zone)), read), QStringLiteral("volume read"));
    // The wait is bounded, not the refresh itself. The rounding is the same as in stepBase, and a
    // passed deadline gives a wait of 0.
    const auto bound = std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(
                                                                  leaveBy - std::chrono::steady_clock::now()));
    const Outcome<std::optional<bool>> done = co_await outcomeOf(read.waitFor(bound));
    // Three ends are told apart: a failed read is rethrown by way of keptBackBy, an empty value
    // means time ran out and the step is busy, and a value means the store has a fresh status.
    if (done.failure)
        std::rethrow_exception(keptBackBy(done.failure));
    if (!*done.value)
        throw TransportError::busy();
    ReceiverStore &store = liveStore();
    const auto found = store.status().find(zone);
    // A zone missing from the status and a status without a volume both come out empty and end in
    // the same error.
    const std::optional<double> volume =
        found == store.status().end() ? std::nullopt : zoneVolumeDB(found->second, store.volumeScale(zone));
    if (!volume)
        throw receiverError(QStringLiteral("The receiver sent no status for ") + rawValue(zone) + QStringLiteral("."));
    co_return *volume;
}

QCoro::Task<double> StoreReceiverControl::volumeCapDb(ReceiverAPI::Zone)
{
    // The zone is not looked at: the maximum is a single setting. It is read at the time of the
    // call, so a changed setting shows at once.
    const double cap = liveStore().settings().maxVolumeDB();
    co_return cap;
}

// ---- names ----

QCoro::Task<void> StoreReceiverControl::setInput(QString name, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    // Names are compared exactly, and with duplicates the first entry is taken. The id goes into
    // the command before the suspension and the loop is left right after it, so entries are not
    // read once the list may have changed.
    for (const FriendlyNames::Entry &entry : liveStore().inputEntries(zone)) {
        if (entry.name == name) {
            co_await perform(YXCCommand::setInput(zone, entry.id), zone);
            co_return;
        }
    }
    // Reached when no entry of this zone has the name; it is the caller's mistake, so 400, and
    // nothing has been sent.
    throw APIError(400, QStringLiteral("unknown_input"),
                   QStringLiteral("No input called \"") + name + QStringLiteral("\" in ") + rawValue(zone)
                       + QStringLiteral("."));
}

QCoro::Task<void> StoreReceiverControl::setSoundMode(QString name, ReceiverAPI::Zone apiZone)
{
    const Zone zone = receiverZone(apiZone);
    co_await ensureMetadata();
    // The caller gives the display name, as soundModes lists it, and the command takes the entry's
    // id.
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
    // These are the names setInput matches against, in the store's order, so a caller can pass one
    // back as it stands.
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
    // Stays empty when the features or the zone's part of them are missing; the command then goes
    // out without a mode.
    std::optional<QString> mode;
    if (const std::optional<Features> &features = liveStore().features()) {
        if (const std::optional<ZoneFeatures> zoneFeatures = features->zoneFeatures(zone))
            mode = zoneFeatures->toneControlMode();
    }
    // An omitted part stays absent so that it is not sent as 0. Since both are converted before
    // perform, an unusable bass or treble stops the request before anything is sent.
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
    // Calls StoreOperations::perform directly because the member perform reads back a zone's
    // status, while a playback command changes what is playing. The zone argument is therefore
    // unused.
    const std::exception_ptr failure = co_await failureOf(
        StoreOperations::perform(liveStore(), calls_, command, YXCEvent::Refresh::playInfo()));
    if (failure)
        translateError(failure);
}

// Reaches the commands of all methods here, since both ways of sending share the one calls_.
void StoreReceiverControl::quit()
{
    calls_.quit();
}

} // namespace tw
