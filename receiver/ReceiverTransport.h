#pragma once
// The connection to one receiver: read its state, send commands, register for push events
// and load album art. YXCClient talks HTTP to a real receiver; the fixture receiver answers
// from fixture data.
//
// Owners keep a transport alive (a shared_ptr) while its operations run; an operation never
// touches its transport after its first wait, so dropping the owner's reference mid-request
// is safe.

#include "receiver/DeviceInfo.h"
#include "receiver/LastReplies.h"
#include "receiver/YXCCommand.h"
#include "receiver/YXCDecoder.h"
#include "receiver/YXCError.h"
#include "receiver/ZoneStatus.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <type_traits>

namespace tw {

class ReceiverTransport {
public:
    // The last look at a command, at the moment it is written to the wire (after any wait for
    // a turn): answers the command as it may leave, or throws to keep it back. Main thread.
    using WriteCheck = std::function<YXCCommand(const YXCCommand &)>;
    // The transport's own last look at every request it writes, its push-event registrations
    // (registration true) and the reads that like reads join included: throws to keep the
    // request back. Main thread.
    using LeaveGuard = std::function<void(const YXCCommand &, bool registration)>;

    virtual ~ReceiverTransport() = default;

    // True when writing commands are refused. A constant; may be read from any thread.
    virtual bool isReadOnly() const = 0;

    // The reply body of a command, with its HTTP status and "response_code" checked.
    // Throws YXCError or TransportError.
    virtual QCoro::Task<QByteArray> fetchData(YXCCommand command) = 0;

    // Sends a command; the reply is checked, then dropped. Throws like fetchData.
    virtual QCoro::Task<void> send(YXCCommand command) = 0;

    // fetchData and send with a last look at the command just before it is written; send
    // answers the command that left. A transport that writes a command at once looks at it
    // at once. An empty check lets the command go as it is.
    virtual QCoro::Task<QByteArray> fetchDataChecked(YXCCommand command, WriteCheck check)
    {
        const YXCCommand checked = check ? check(command) : command;
        return fetchData(checked);
    }
    virtual QCoro::Task<YXCCommand> sendChecked(YXCCommand command, WriteCheck check)
    {
        return sendAtOnce(this, check ? check(command) : command);
    }

    // Installs the guard of every request written from now on. A transport that writes each
    // request at once has no wait in which anything could change: it needs none.
    virtual void setLeaveGuard(LeaveGuard) {}

    // Registers port for the receiver's UDP push events. Throws like fetchData.
    virtual QCoro::Task<void> subscribe(quint16 port) = 0;

    // The album art at a play-info album-art value; absent when there is none, it is no image,
    // or it lives elsewhere and cannot be loaded. A request to the receiver's own address that
    // gets no answer (no connection, none in time, cut off) throws its TransportError: that
    // says the link is lost, as for any other request. The store's write gate reports it and
    // passes it on.
    virtual QCoro::Task<std::optional<QImage>> albumArt(QString path) = 0;

    // The reply of a command read as T (DeviceInfo, ZoneStatus, PlayInfo, NameText, Features,
    // NetworkStatus, SignalInfo). Throws YXCError (unreadable for a reply that does not read
    // as T) or TransportError.
    template <typename T>
    QCoro::Task<T> fetch(YXCCommand command)
    {
        const QString path = command.path();
        QByteArray data = co_await fetchData(std::move(command));
        co_return decodeReply<T>(data, path);
    }

    // Reads a checked reply body as T, with the checks every reader relies on: a status has
    // a power, a device info a model name. The same bytes as last time for the path give the
    // value read then.
    template <typename T>
    static T decodeReply(const QByteArray &data, const QString &path)
    {
        thread_local LastReplies<T> last;
        if (const T *known = last.find(path, data))
            return *known;
        T value;
        try {
            value = YXCDecoder::decode<T>(data);
        } catch (const YXCDecodingError &error) {
            throw YXCDecoder::readError(error, path);
        }
        if constexpr (std::is_same_v<T, ZoneStatus>) {
            if (!value.power)
                throw YXCError::unreadable(path, QStringLiteral("missing 'power'"));
        }
        if constexpr (std::is_same_v<T, DeviceInfo>) {
            if (!value.modelName)
                throw YXCError::unreadable(path, QStringLiteral("missing 'model_name'"));
        }
        last.keep(path, data, value);
        return value;
    }

private:
    // The transport is touched only before the first wait (see above).
    static QCoro::Task<YXCCommand> sendAtOnce(ReceiverTransport *transport, YXCCommand command)
    {
        co_await transport->send(command);
        co_return command;
    }
};

} // namespace tw
