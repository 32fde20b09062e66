#pragma once
// ScriptedRTSPServer: a stand-in AirPlay receiver on loopback for the sender's tests. It
// answers each RTSP method from a table (a status and headers, or a misbehaviour), records
// every request, and owns the three UDP ports it names in SETUP, where it collects what the
// sender sends and from where it can send as the receiver would.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tw::test {

struct ScriptedReply {
    enum class Kind { reply, close, silence, garbage, oversized };
    Kind kind = Kind::reply;
    int status = 200;
    // Headers added to the default ones of the method; an empty value removes that header.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

struct ReceivedRequest {
    QString method;
    QString uri;
    std::map<QString, QString> headers; // lower-cased names
    QByteArray body;
};

class ScriptedRTSPServer {
public:
    explicit ScriptedRTSPServer(std::map<QString, ScriptedReply> script = {});
    ~ScriptedRTSPServer();

    quint16 port() const { return port_; }
    // Whether SETUP's Transport names the timing port (it does unless told otherwise).
    void setNameTimingPort(bool name) { nameTimingPort_ = name; }
    QList<ReceivedRequest> requests() const;
    // Waits up to seconds for a request of method; true when it came.
    bool waitForRequest(const QString &method, double seconds) const;
    // Closes the RTSP connection from this side.
    void closeConnection();
    // Resets the RTSP connection (the sender's next read fails with "connection reset").
    void resetConnection();
    // Sends bytes on the RTSP connection that answer nothing.
    void sendUnasked(const QByteArray &bytes);

    int audioSocket() const { return udp_[0]; }
    int controlSocket() const { return udp_[1]; }
    int timingSocket() const { return udp_[2]; }
    quint16 udpPort(int socket) const;

    // The next datagram on socket within seconds, with its source port.
    std::optional<QByteArray> receive(int socket, double seconds, quint16 *sourcePort = nullptr) const;
    // Sends bytes from `from` (one of ours, or another socket) to 127.0.0.1:port.
    static void sendTo(int from, quint16 port, const QByteArray &bytes);

private:
    void serve();
    QByteArray answer(const ReceivedRequest &request, const ScriptedReply &reply) const;

    std::map<QString, ScriptedReply> script_;
    int listener_ = -1;
    std::atomic<int> connection_{-1};
    quint16 port_ = 0;
    int udp_[3] = {-1, -1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> nameTimingPort_{true};
    mutable std::mutex mutex_;
    QList<ReceivedRequest> requests_;
    std::thread thread_;
};

// A UDP socket bound to address:0 (for datagrams from a stranger, e.g. 127.0.0.2).
int udpSocketOn(const char *address);

} // namespace tw::test
