#include "receiver/YXCEventListener.h"

#include "receiver/ReceiverLogging.h"

#include <QUdpSocket>

#include <algorithm>

namespace tw {
namespace {

// The largest UDP payload; a longer datagram cannot exist.
constexpr qsizetype kMaxDatagramBytes = 65507;

} // namespace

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
    // Everything that waits in the socket is read in one go, up to a turn's share (the rest
    // follows on the next turn, so a flood cannot hold the thread), and handed on once. A
    // datagram repeated by its sender is kept once: a burst of the same event costs one copy
    // and one reading downstream. Each one kept is copied at its own size.
    if (readBuffer_.isEmpty())
        readBuffer_.resize(kMaxDatagramBytes);
    QList<EventDatagram> read;
    for (int count = 0; count < kMaxDatagramsPerTurn && socket_ && socket_->hasPendingDatagrams(); ++count) {
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = socket_->readDatagram(readBuffer_.data(), readBuffer_.size(), &sender, &senderPort);
        if (size <= 0)
            continue;
        const QByteArrayView bytes(readBuffer_.constData(), size);
        const auto same = std::find_if(read.begin(), read.end(), [&](const EventDatagram &earlier) {
            return earlier.senderPort == senderPort && earlier.bytes == bytes && earlier.sender == sender;
        });
        if (same != read.end()) {
            read.move(same - read.begin(), read.size() - 1); // it came last now
            continue;
        }
        EventFlow flow{sender, senderPort};
        if (!flows_.contains(flow) && flows_.size() < kMaxFlows)
            flows_.append(flow);
        read.append(EventDatagram{QByteArray(bytes.data(), bytes.size()), sender, senderPort});
    }
    if (!read.isEmpty() && onDatagrams_)
        onDatagrams_(read);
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
