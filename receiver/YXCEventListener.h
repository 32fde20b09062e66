#pragma once
// The UDP listener for the receiver's push events: binds the preferred port (or, when that is
// taken, one the system chooses) and hands the non-empty datagrams, with the address each came
// from, to the owner's handler, on the thread it lives on, all that waited in the socket at
// once, a repeated datagram only once. It knows nothing of JSON.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <stdexcept>


namespace tw {

class DatagramSocket;

// One datagram as it arrived; the owner decides whether to trust the sender.
struct EventDatagram {
    QByteArray bytes;
    QHostAddress sender;
    quint16 senderPort = 0;
};

// One remote address and port from which datagrams arrived.
struct EventFlow {
    QHostAddress address;
    quint16 port = 0;
    bool operator==(const EventFlow &) const = default;
};

class EventListenerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The port the store asks for first.
inline constexpr quint16 kPreferredEventPort = 41100;

class YXCEventListener : public QObject {
    Q_OBJECT
public:
    // The datagrams read in one turn of the event loop, in order of arrival; a datagram that
    // came again from the same sender is there once, where it came last.
    using DatagramsHandler = std::function<void(const QList<EventDatagram> &)>;

    explicit YXCEventListener(QObject *parent = nullptr);
    ~YXCEventListener() override;

    // The handler, called on this object's thread once per turn of the event loop in which
    // datagrams were read; set it before start().
    void setOnDatagrams(DatagramsHandler handler) { onDatagrams_ = std::move(handler); }

    // Binds the preferred port, or a system-chosen port when that fails; returns the port
    // bound. Throws EventListenerError when neither can be bound. Call once per object.
    QCoro::Task<quint16> start(quint16 preferredPort);

    // Closes the socket before returning, so the port can be bound again at once. No
    // datagram reaches the handler afterwards. A stopped listener is not started again.
    void stop();

    bool isListening() const;
    quint16 port() const;
    // Senders seen since start, in arrival order (at most kMaxFlows are remembered).
    const QList<EventFlow> &flows() const { return flows_; }

    static constexpr qsizetype kMaxFlows = 64;
    // Datagrams read in one turn of the event loop at most; the rest wait for the next turn.
    static constexpr int kMaxDatagramsPerTurn = 128;
    // After a turn that read the socket empty, the next read waits this long: datagrams that
    // come meanwhile are read together. Applying them is paced more slowly than this anyway.
    static constexpr std::chrono::milliseconds kReadSpacing{10};

private:
    DatagramSocket *bind(quint16 port, QString *error);
    void readPending();

    DatagramsHandler onDatagrams_;
    QPointer<DatagramSocket> socket_;
    QTimer resume_; // ends the pause after a read
    QList<EventFlow> flows_;
};

} // namespace tw
