#include "store/WriteGate.h"

#include "platform/Outcome.h"
#include "platform/RunOn.h"
#include "receiver/TransportError.h"

namespace tw {

WriteGate::WriteGate(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit, RefusalCheck refused,
                     DeviceCheckHooks deviceCheck)
{
    if (deviceCheck.atWrite)
        inner->setLeaveGuard(deviceCheck.atWrite);
    parts_ = std::make_shared<const Parts>(
        Parts{std::move(inner), std::move(limit), std::move(refused), std::move(deviceCheck)});
}

ReceiverStoreError WriteGate::noVolumeRange(Zone zone)
{
    return ReceiverStoreError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                              + QLatin1Char('.'));
}

YXCCommand WriteGate::admit(const YXCCommand &command, const Parts &parts)
{
    // A refused receiver is asked who it is and nothing else, so that a connect can find the
    // saved receiver there again.
    if (command.kind() != YXCCommand::Kind::getDeviceInfo && isRefused(parts))
        throw ReceiverStoreError::deviceMismatch();
    if (!command.isWrite())
        return command;
    if (parts.inner->isReadOnly())
        throw YXCError::readOnlyBlocked(command.path());
    const YXCCommand::Kind kind = command.kind();
    if (kind != YXCCommand::Kind::setVolume && kind != YXCCommand::Kind::setActualVolume)
        return command;
    const Zone zone = command.zone().value_or(Zone::main);
    const std::optional<VolumeLimit> known = parts.limit(zone);
    // A raw step means nothing without the zone's scale, so it cannot be held under the cap.
    if (!known || (kind == YXCCommand::Kind::setVolume && !known->scale))
        throw noVolumeRange(zone);
    // cappedVolume also keeps a dB value that is rounded onto the 0.5 dB grid under the cap.
    return command.cappedVolume(known->scale, known->maxDB);
}

ReceiverTransport::WriteCheck WriteGate::atWrite(SharedParts parts, WriteCheck then)
{
    return [parts = std::move(parts), then = std::move(then)](const YXCCommand &command) {
        const YXCCommand allowed = admit(command, *parts);
        return then ? then(allowed) : allowed;
    };
}

QCoro::Task<void> WriteGate::awaitDeviceCheck(const Parts &parts)
{
    if (parts.deviceCheck.wait)
        co_await parts.deviceCheck.wait();
}

std::exception_ptr WriteGate::reported(const Parts &parts, std::exception_ptr failure)
{
    if (parts.deviceCheck.linkFailed && isLinkFailure(failure))
        parts.deviceCheck.linkFailed(failure);
    return failure;
}

QCoro::Task<QByteArray> WriteGate::fetchData(YXCCommand command)
{
    return fetchThrough(parts_, std::move(command), WriteCheck());
}

QCoro::Task<void> WriteGate::send(YXCCommand command)
{
    co_await sendThrough(parts_, std::move(command), WriteCheck());
}

QCoro::Task<QByteArray> WriteGate::fetchDataChecked(YXCCommand command, WriteCheck check)
{
    return fetchThrough(parts_, std::move(command), std::move(check));
}

QCoro::Task<YXCCommand> WriteGate::sendChecked(YXCCommand command, WriteCheck check)
{
    return sendThrough(parts_, std::move(command), std::move(check));
}

QCoro::Task<void> WriteGate::subscribe(quint16 port)
{
    return subscribeThrough(parts_, port);
}

QCoro::Task<std::optional<QImage>> WriteGate::albumArt(QString path)
{
    return albumArtThrough(parts_, std::move(path));
}

// The limit and the refusal are read on the main thread, where the store keeps them: first when
// a command comes in, so that a refusal comes at once, and again when it is written, after any
// wait for its turn, so that it leaves under the maximum of that moment. The device
// information is the device check's own request: it does not wait for the check.

QCoro::Task<QByteArray> WriteGate::fetchThrough(SharedParts parts, YXCCommand command, WriteCheck check)
{
    co_await runOnMain();
    const YXCCommand allowed = admit(command, *parts);
    if (allowed.kind() != YXCCommand::Kind::getDeviceInfo)
        co_await awaitDeviceCheck(*parts);
    // A read goes without a check of the gate's own, so that it may join a like one.
    Outcome<QByteArray> body;
    if (!allowed.isWrite() && !check)
        body = co_await outcomeOf(parts->inner->fetchData(allowed));
    else
        body = co_await outcomeOf(parts->inner->fetchDataChecked(allowed, atWrite(parts, std::move(check))));
    if (body.failure)
        std::rethrow_exception(reported(*parts, body.failure));
    co_return *body.value;
}

std::optional<WriteGate::VolumeTaken> WriteGate::volumeUnderWay(Zone zone) const
{
    const auto found = parts_->volumes->latest.find(zone);
    if (found == parts_->volumes->latest.end() || found->second.isSettled())
        return std::nullopt;
    return found->second;
}

namespace {

bool isVolumeCommand(const YXCCommand &command)
{
    return command.kind() == YXCCommand::Kind::setVolume || command.kind() == YXCCommand::Kind::setActualVolume;
}

// Whether a command that left may still take effect though its answer did not come in time.
bool mayTakeEffect(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError &e) {
        return e.kind() == TransportError::Kind::unanswered;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<YXCCommand> WriteGate::sendThrough(SharedParts parts, YXCCommand command, WriteCheck check)
{
    co_await runOnMain();
    if (isVolumeCommand(command)) {
        // In the zone's ledger from now on, before any wait, so that a volume step given later
        // counts from it.
        VolumeTaken taken;
        parts->volumes->latest.insert_or_assign(command.zone().value_or(Zone::main), taken);
        const Outcome<YXCCommand> sent = co_await outcomeOf(sendVolume(parts, std::move(command), std::move(check), taken));
        if (sent.failure)
            std::rethrow_exception(sent.failure);
        co_return *sent.value;
    }
    const YXCCommand allowed = admit(command, *parts);
    co_await awaitDeviceCheck(*parts);
    const Outcome<YXCCommand> sent =
        co_await outcomeOf(parts->inner->sendChecked(allowed, atWrite(parts, std::move(check))));
    if (sent.failure)
        std::rethrow_exception(reported(*parts, sent.failure));
    co_return *sent.value;
}

QCoro::Task<YXCCommand> WriteGate::sendVolume(SharedParts parts, YXCCommand command, WriteCheck check,
                                              VolumeTaken taken)
{
    // The command as it left, once it has.
    auto left = std::make_shared<std::optional<YXCCommand>>();
    WriteCheck noted = [left, check = std::move(check)](const YXCCommand &leaving) {
        const YXCCommand allowed = check ? check(leaving) : leaving;
        *left = allowed;
        return allowed;
    };
    Outcome<YXCCommand> sent;
    try {
        const YXCCommand allowed = admit(command, *parts);
        co_await awaitDeviceCheck(*parts);
        sent = co_await outcomeOf(parts->inner->sendChecked(allowed, atWrite(parts, std::move(noted))));
    } catch (...) {
        sent.failure = std::current_exception();
    }
    if (!sent.failure)
        taken.succeed(*sent.value);
    else if (*left && mayTakeEffect(sent.failure))
        taken.succeed(**left);
    else
        taken.succeed(std::nullopt);
    if (sent.failure)
        std::rethrow_exception(reported(*parts, sent.failure));
    co_return *sent.value;
}

// A registration is a device-information request too, but one that tells the receiver where
// to send its events: a refused or unchecked receiver is not told.
QCoro::Task<void> WriteGate::subscribeThrough(SharedParts parts, quint16 port)
{
    co_await runOnMain();
    if (isRefused(*parts))
        throw ReceiverStoreError::deviceMismatch();
    co_await awaitDeviceCheck(*parts);
    const Failure failure = co_await failureOf(parts->inner->subscribe(port));
    if (failure)
        std::rethrow_exception(reported(*parts, failure));
}

QCoro::Task<std::optional<QImage>> WriteGate::albumArtThrough(SharedParts parts, QString path)
{
    co_await runOnMain();
    // A cover is a request like any other: refused with the receiver, held for the device
    // check, and a failure of the link when the receiver leaves it unanswered. Whoever asked
    // hears why it was not loaded, to tell it from a cover that is missing.
    if (isRefused(*parts))
        throw ReceiverStoreError::deviceMismatch();
    co_await awaitDeviceCheck(*parts);
    const Outcome<std::optional<QImage>> art = co_await outcomeOf(parts->inner->albumArt(std::move(path)));
    if (art.failure)
        std::rethrow_exception(reported(*parts, art.failure));
    const std::optional<QImage> image = *art.value;
    co_return image;
}

} // namespace tw
