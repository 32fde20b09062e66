#pragma once
// DatagramSocket: a UDP socket bound on every IPv4 address, read in batches. Whatever waits in
// the socket is taken a few dozen datagrams per system call, and the owner can stop and resume
// the readiness notifications, so a flood of datagrams costs a wake-up per batch instead of
// one per datagram.

#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "platform/WatchedDescriptor.h"

#include <functional>
#include <memory>

namespace tw {

class DatagramSocket : public QObject {
    Q_OBJECT
public:
    // One datagram as read: its bytes (valid only during the call), its sender and port.
    using Visit = std::function<void(QByteArrayView bytes, const QHostAddress &sender, quint16 senderPort)>;

    explicit DatagramSocket(QObject *parent = nullptr);
    ~DatagramSocket() override;

    // Binds port (0: one the system chooses) on every IPv4 address, sharing it with no other
    // socket. On failure returns false with the system's text.
    bool bind(quint16 port, QString *error);
    bool isBound() const { return socket_.isOpen(); }
    quint16 localPort() const { return port_; }
    // Closes the socket at once: the port can be bound again when this returns.
    void close();

    // Reads the datagrams waiting now, at most max, in order of arrival, and hands each to
    // visit (empty ones too). Returns how many were read; never waits.
    qsizetype readWaiting(qsizetype max, const Visit &visit);

    // While enabled (from bind on), readyRead() is emitted whenever a datagram waits.
    void setNotifying(bool enabled);
    bool isNotifying() const;

Q_SIGNALS:
    void readyRead();

private:
    WatchedDescriptor socket_;
    quint16 port_ = 0;
    struct Batch;
    std::unique_ptr<Batch> batch_; // the receive buffers, made at the first read
};

} // namespace tw
