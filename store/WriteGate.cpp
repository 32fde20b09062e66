#include "store/WriteGate.h"

#include "platform/RunOn.h"

namespace tw {

WriteGate::WriteGate(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit)
    : inner_(std::move(inner)), limit_(std::move(limit))
{
}

ReceiverStoreError WriteGate::noVolumeRange(Zone zone)
{
    return ReceiverStoreError(QStringLiteral("The receiver reported no volume range for ") + rawValue(zone)
                              + QLatin1Char('.'));
}

YXCCommand WriteGate::admit(const YXCCommand &command, const ReceiverTransport &inner, const LimitLookup &limit)
{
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
                                                 WriteCheck then)
{
    return [inner = std::move(inner), limit = std::move(limit), then = std::move(then)](const YXCCommand &command) {
        const YXCCommand allowed = admit(command, *inner, limit);
        return then ? then(allowed) : allowed;
    };
}

QCoro::Task<QByteArray> WriteGate::fetchData(YXCCommand command)
{
    return fetchThrough(inner_, limit_, std::move(command), WriteCheck());
}

QCoro::Task<void> WriteGate::send(YXCCommand command)
{
    co_await sendThrough(inner_, limit_, std::move(command), WriteCheck());
}

QCoro::Task<QByteArray> WriteGate::fetchDataChecked(YXCCommand command, WriteCheck check)
{
    return fetchThrough(inner_, limit_, std::move(command), std::move(check));
}

QCoro::Task<YXCCommand> WriteGate::sendChecked(YXCCommand command, WriteCheck check)
{
    return sendThrough(inner_, limit_, std::move(command), std::move(check));
}

QCoro::Task<void> WriteGate::subscribe(quint16 port)
{
    return inner_->subscribe(port);
}

QCoro::Task<std::optional<QImage>> WriteGate::albumArt(QString path)
{
    return inner_->albumArt(std::move(path));
}

// The limit is read on the main thread, where the store keeps it: first when a command comes
// in, so that a refusal comes at once, and again when it is written, after any wait for its
// turn, so that it leaves under the maximum of that moment.

QCoro::Task<QByteArray> WriteGate::fetchThrough(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                                YXCCommand command, WriteCheck check)
{
    co_await runOnMain();
    const YXCCommand allowed = admit(command, *inner, limit);
    // A read goes without a check of the gate's own, so that it may join a like one.
    if (!allowed.isWrite() && !check)
        co_return co_await inner->fetchData(allowed);
    const WriteCheck last = atWrite(inner, limit, std::move(check));
    co_return co_await inner->fetchDataChecked(allowed, last);
}

QCoro::Task<YXCCommand> WriteGate::sendThrough(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                               YXCCommand command, WriteCheck check)
{
    co_await runOnMain();
    const YXCCommand allowed = admit(command, *inner, limit);
    const WriteCheck last = atWrite(inner, limit, std::move(check));
    co_return co_await inner->sendChecked(allowed, last);
}

} // namespace tw
