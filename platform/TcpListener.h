#pragma once
// TcpListener: a listening TCP socket that accepts only when its owner asks, so the owner can
// cap its open connections (the rest wait in the kernel's backlog) and back off when the
// process runs out of file descriptors instead of spinning or giving up.

#include <QHostAddress>
#include <QObject>
#include <QString>

#include "platform/WatchedDescriptor.h"

namespace tw {

class TcpListener : public QObject {
    Q_OBJECT
public:
    struct Accepted {
        int descriptor = -1; // non-blocking, close-on-exec; the caller owns it
        QHostAddress peer;
        quint16 peerPort = 0;
    };
    enum class AcceptResult { Accepted, NoneWaiting, Failed };

    explicit TcpListener(QObject *parent = nullptr);
    ~TcpListener() override;

    // Listens on address:port (port 0: any free port) with address reuse. QHostAddress::Any
    // listens on every IPv4 and IPv6 address. On failure returns false with the system's text.
    bool listen(const QHostAddress &address, quint16 port, int backlog, QString *error);
    bool isListening() const { return socket_.isOpen(); }
    quint16 port() const { return port_; }
    void close();

    // True when a connection waits to be taken.
    bool hasWaiting() const;
    // Takes one waiting connection. Failed sets *errorCode to the errno value.
    AcceptResult accept(Accepted *out, int *errorCode);

    // While enabled, connectionsWaiting() is emitted whenever a connection waits.
    void setNotifying(bool enabled);
    bool isNotifying() const;

    // True for errors that mean "no resources right now" (descriptors, buffers, memory).
    static bool isResourceShortage(int errorCode);

Q_SIGNALS:
    void connectionsWaiting();

private:
    WatchedDescriptor socket_;
    quint16 port_ = 0;
};

} // namespace tw
