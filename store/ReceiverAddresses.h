#pragma once
// ReceiverAddresses: the addresses the current receiver sends its push events from. An address
// is known at once; a name is looked up when a datagram comes, and again with a later one until
// an answer comes (datagrams are dropped meanwhile). The fixture receiver's events come from
// this computer.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace tw {

using HostLookup = std::function<void(const QString &host, QObject *context,
                                      std::function<void(QList<QHostAddress>)> answer)>;
// Looks names up with the system's name service, on look-up threads that quitting never waits for.
HostLookup systemHostLookup();

class ReceiverAddresses {
public:
    explicit ReceiverAddresses(HostLookup lookup) : lookup_(std::move(lookup)) {}

    // A new receiver at host (as the settings hold it); the fixture receiver is this computer.
    void reset(const QString &host, bool fixture);
    // Starts a lookup of the receiver's name unless its addresses are known or one runs; the
    // answer is dropped when context is gone or another receiver has come meanwhile.
    void lookUp(QObject *context);
    // The sender is the current receiver.
    bool isFrom(const QHostAddress &sender) const;

private:
    HostLookup lookup_;
    QString host_;
    QList<QHostAddress> addresses_;
    bool lookupInFlight_ = false;
    quint64 generation_ = 0;
};

} // namespace tw
