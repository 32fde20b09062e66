#include "receiver/YXCEventListener.h"

#include "receiver/ReceiverLogging.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace tw {
YXCEventListener::YXCEventListener(QObject *parent) : QObject(parent) {}

YXCEventListener::~YXCEventListener()
{
    stop();
}

QUdpSocket *YXCEventListener::bind(quint16 port, QString *error)
{
    auto *socket = new QUdpSocket(this);
    // No address sharing: a port held by another socket must fail here, not be shared.
    if (!socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        *error = socket->errorString();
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
    QUdpSocket *socket = bind(preferredPort, &firstError);
    if (!socket) {
        qCInfo(lcReceiver).noquote() << "event port" << preferredPort << "unavailable:"
                                     << firstError << "- using a system-chosen port";
        QString secondError;
        socket = bind(0, &secondError);
        if (!socket)
            throw EventListenerError(secondError.toStdString());
    }
    socket_ = socket;
    connect(socket, &QUdpSocket::readyRead, this, &YXCEventListener::readPending);
    co_return socket->localPort();
}

void YXCEventListener::readPending()
{
    // The handler may stop this listener; re-check the socket after each call. Datagrams
    // beyond a turn's share stay in the socket, which signals again on the next turn, so a
    // flood cannot hold the thread.
    for (int read = 0; read < kMaxDatagramsPerTurn && socket_ && socket_->hasPendingDatagrams(); ++read) {
        // Read at its own size: a buffer of the largest possible datagram would stay with it.
        const QNetworkDatagram datagram = socket_->receiveDatagram(socket_->pendingDatagramSize());
        if (!datagram.isValid() || datagram.data().isEmpty())
            continue;
        EventFlow flow{datagram.senderAddress(), static_cast<quint16>(datagram.senderPort())};
        if (!flows_.contains(flow) && flows_.size() < kMaxFlows)
            flows_.append(flow);
        if (onPacket_)
            onPacket_(EventDatagram{datagram.data(), flow.address, flow.port});
    }
}

void YXCEventListener::stop()
{
    if (socket_) {
        QUdpSocket *socket = socket_;
        socket_ = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    flows_.clear();
}

bool YXCEventListener::isListening() const
{
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

quint16 YXCEventListener::port() const
{
    return socket_ ? socket_->localPort() : 0;
}

} // namespace tw
