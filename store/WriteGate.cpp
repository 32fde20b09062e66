#include "store/WriteGate.h"

#include "platform/RunOn.h"

namespace tw {

WriteGate::WriteGate(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit, RefusalCheck refused)
    : inner_(std::move(inner)), limit_(std::move(limit)), refused_(std::move(refused))
{
}

ReceiverStoreError WriteGate::noVolumeRange(Zone zone)
{
    return ReceiverStoreError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                              + QLatin1Char('.'));
}

YXCCommand WriteGate::admit(const YXCCommand &command, const ReceiverTransport &inner, const LimitLookup &limit,
                            const RefusalCheck &refused)
{
    // A refused receiver is asked who it is and nothing else, so that a connect can find the
    // saved receiver there again.
    if (command.kind() != YXCCommand::Kind::getDeviceInfo && isRefused(refused))
        throw ReceiverStoreError::deviceMismatch();
    if (!command.isWrite())
        return command;
    if (inner.isReadOnly())
        throw YXCError::readOnlyBlocked(command.path());
    const YXCCommand::Kind kind = command.kind();
    if (kind != YXCCommand::Kind::setVolume && kind != YXCCommand::Kind::setActualVolume)
        return command;
    const Zone zone = command.zone().value_or(Zone::main);
    const std::optional<VolumeLimit> known = limit(zone);
    // A raw step means nothing without the zone's scale, so it cannot be held under the cap.
    if (!known || (kind == YXCCommand::Kind::setVolume && !known->scale))
        throw noVolumeRange(zone);
    // cappedVolume also keeps a dB value that is rounded onto the 0.5 dB grid under the cap.
    return command.cappedVolume(known->scale, known->maxDB);
}

ReceiverTransport::WriteCheck WriteGate::atWrite(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                                 RefusalCheck refused, WriteCheck then)
{
    return [inner = std::move(inner), limit = std::move(limit), refused = std::move(refused),
            then = std::move(then)](const YXCCommand &command) {
        const YXCCommand allowed = admit(command, *inner, limit, refused);
        return then ? then(allowed) : allowed;
    };
}

QCoro::Task<QByteArray> WriteGate::fetchData(YXCCommand command)
{
    return fetchThrough(inner_, limit_, refused_, std::move(command), WriteCheck());
}

QCoro::Task<void> WriteGate::send(YXCCommand command)
{
    co_await sendThrough(inner_, limit_, refused_, std::move(command), WriteCheck());
}

QCoro::Task<QByteArray> WriteGate::fetchDataChecked(YXCCommand command, WriteCheck check)
{
    return fetchThrough(inner_, limit_, refused_, std::move(command), std::move(check));
}

QCoro::Task<YXCCommand> WriteGate::sendChecked(YXCCommand command, WriteCheck check)
{
    return sendThrough(inner_, limit_, refused_, std::move(command), std::move(check));
}

QCoro::Task<void> WriteGate::subscribe(quint16 port)
{
    return subscribeThrough(inner_, refused_, port);
}

QCoro::Task<std::optional<QImage>> WriteGate::albumArt(QString path)
{
    return albumArtThrough(inner_, refused_, std::move(path));
}

// The limit and the refusal are read on the main thread, where the store keeps them: first when
// a command comes in, so that a refusal comes at once, and again when it is written, after any
// wait for its turn, so that it leaves under the maximum of that moment.

QCoro::Task<QByteArray> WriteGate::fetchThrough(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                                RefusalCheck refused, YXCCommand command, WriteCheck check)
{
    co_await runOnMain();
    const YXCCommand allowed = admit(command, *inner, limit, refused);
    // A read goes without a check of the gate's own, so that it may join a like one.
    if (!allowed.isWrite() && !check)
        co_return co_await inner->fetchData(allowed);
    const WriteCheck last = atWrite(inner, limit, refused, std::move(check));
    co_return co_await inner->fetchDataChecked(allowed, last);
}

QCoro::Task<YXCCommand> WriteGate::sendThrough(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                               RefusalCheck refused, YXCCommand command, WriteCheck check)
{
    co_await runOnMain();
    const YXCCommand allowed = admit(command, *inner, limit, refused);
    const WriteCheck last = atWrite(inner, limit, refused, std::move(check));
    co_return co_await inner->sendChecked(allowed, last);
}

// A registration is a device-information request too, but one that tells the receiver where
// to send its events: a refused receiver is not told.
QCoro::Task<void> WriteGate::subscribeThrough(std::shared_ptr<ReceiverTransport> inner, RefusalCheck refused,
                                              quint16 port)
{
    co_await runOnMain();
    if (isRefused(refused))
        throw ReceiverStoreError::deviceMismatch();
    co_await inner->subscribe(port);
}

QCoro::Task<std::optional<QImage>> WriteGate::albumArtThrough(std::shared_ptr<ReceiverTransport> inner,
                                                              RefusalCheck refused, QString path)
{
    co_await runOnMain();
    if (isRefused(refused))
        co_return std::nullopt;
    co_return co_await inner->albumArt(std::move(path));
}

} // namespace tw
