#include "receiver/YXCEventListener.h"

#include "platform/DatagramSocket.h"
#include "receiver/ReceiverLogging.h"

#include <QTimer>

#include <algorithm>

namespace tw {

YXCEventListener::YXCEventListener(QObject *parent) : QObject(parent)
{
    resume_.setSingleShot(true);
    resume_.setInterval(kReadSpacing);
    connect(&resume_, &QTimer::timeout, this, [this] {
        if (socket_)
            socket_->setNotifying(true);
    });
}

YXCEventListener::~YXCEventListener()
{
    stop();
}

DatagramSocket *YXCEventListener::bind(quint16 port, QString *error)
{
    auto *socket = new DatagramSocket(this);
    if (!socket->bind(port, error)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

QCoro::Task<quint16> YXCEventListener::start(quint16 preferredPort)
{
    if (socket_)
        co_return socket_->localPort();
    QString firstError;
    DatagramSocket *socket = bind(preferredPort, &firstError);
    if (!socket) {
        qCInfo(lcReceiver).noquote() << "event port" << preferredPort << "unavailable:"
                                     << firstError << "- using a system-chosen port";
        QString secondError;
        socket = bind(0, &secondError);
        if (!socket)
            throw EventListenerError(secondError.toStdString());
    }
    socket_ = socket;
    connect(socket, &DatagramSocket::readyRead, this, &YXCEventListener::readPending);
    co_return socket->localPort();
}

void YXCEventListener::readPending()
{
    // Everything that waits in the socket is read in one go, up to a turn's share (the rest
    // follows on the next turn, so a flood cannot hold the thread), and handed on once. A
    // datagram repeated by its sender is kept once: a burst of the same event costs one copy
    // and one reading downstream. Each one kept is copied at its own size.
    if (!socket_)
        return;
    QList<EventDatagram> read;
    const qsizetype count = socket_->readWaiting(
        kMaxDatagramsPerTurn, [&](QByteArrayView bytes, const QHostAddress &sender, quint16 senderPort) {
            if (bytes.isEmpty())
                return;
            const auto same = std::find_if(read.begin(), read.end(), [&](const EventDatagram &earlier) {
                return earlier.senderPort == senderPort && earlier.bytes == bytes && earlier.sender == sender;
            });
            if (same != read.end()) {
                read.move(same - read.begin(), read.size() - 1); // it came last now
                return;
            }
            EventFlow flow{sender, senderPort};
            if (!flows_.contains(flow) && flows_.size() < kMaxFlows)
                flows_.append(flow);
            read.append(EventDatagram{bytes.toByteArray(), sender, senderPort});
        });
    // A turn that drained the socket is followed by a pause: what comes meanwhile is read in
    // one batch when it ends, so a flood costs a wake-up per pause instead of one per
    // datagram. A full share leaves more waiting: the next turn reads on at once.
    if (count > 0 && count < kMaxDatagramsPerTurn) {
        socket_->setNotifying(false);
        resume_.start();
    }
    if (!read.isEmpty() && onDatagrams_)
        onDatagrams_(read);
}

void YXCEventListener::stop()
{
    resume_.stop();
    if (socket_) {
        DatagramSocket *socket = socket_;
        socket_ = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    flows_.clear();
}

bool YXCEventListener::isListening() const
{
    return socket_ && socket_->isBound();
}

quint16 YXCEventListener::port() const
{
    return socket_ ? socket_->localPort() : 0;
}

} // namespace tw
