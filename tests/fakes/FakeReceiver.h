#pragma once
// A receiver for tests, on a loopback port: serves one folder of replies named like
// "main_getStatus.json" (a model of tests/data/realdata/yxc/ or the app's fixtures), applies
// set commands to its state so that a later read shows them, records every request, can be
// told to delay, fail or hang, and sends push-event datagrams to the port a client registered.
// As a receiver does, it carries out a delayed request whose client has hung up meanwhile (a
// set command still changes its state), only without a reply.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace tw::test {

struct RecordedRequest {
    QByteArray method;
    QString path;  // without the query
    QString query; // percent-encoded, as sent
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QHostAddress peer;
    std::chrono::steady_clock::time_point time;
    // When the receiver was done with it: its reply written; for one whose client hung up
    // first, when the receiver carried it out all the same (at its delay's end), or the
    // hang-up itself for one it would never answer. Absent while it is still under way.
    std::optional<std::chrono::steady_clock::time_point> ended;
    bool answered = false; // a reply was written (not: the connection ended first)
    bool carriedOutAfterHangUp = false; // its client had hung up when the receiver carried it out
    quint64 serial = 0; // the order of arrival, from 1

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The path below "/YamahaExtendedControl/v1/", e.g. "main/setVolume".
    QString command() const;
    // A query value, percent-decoded; empty when absent.
    QString queryValue(const QString &name) const;
};

// A reply that overrides the normal one for one exact path.
struct CannedReply {
    QByteArray body;
    int status = 200;
    QByteArray contentType = "application/json";
    // Further header lines ("Location: http://..."), each without its line end.
    QList<QByteArray> extraHeaders;
    // When set, the body is sent in pieces of `chunkBytes` every `chunkInterval`, `repeat`
    // times over (-1: without end), after the headers (no Content-Length).
    std::optional<std::chrono::milliseconds> chunkInterval;
    qsizetype chunkBytes = 1;
    int repeat = 1;
    // The connection is closed after the request, without a reply.
    bool cutOff = false;
};

class FakeReceiver : public QObject {
    Q_OBJECT
public:
    // folder: a directory of "<group>_<request>.json" files.
    explicit FakeReceiver(QString folder, QObject *parent = nullptr);
    ~FakeReceiver() override;

    // Serves on address:port (port 0: the system chooses). False when it cannot bind.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QHostAddress address() const;
    // "address:port", the host a client is made with.
    QString host() const;

    // Behaviour of the following requests.
    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    // A delay of its own for one command ("main/getStatus"), in place of the one above, or for
    // one command with one query as sent ("main/setActualVolume?mode=db&value=-40.0").
    void setDelay(const QString &command, std::chrono::milliseconds delay) { commandDelays_.insert(command, delay); }
    void failWithHttpStatus(int status) { httpStatus_ = status; }      // 0: normal again
    void failWithResponseCode(int code) { responseCode_ = code; }      // 0: normal again
    void setHang(bool hang) { hang_ = hang; } // accept, read, never answer
    void setCannedReply(const QString &path, CannedReply reply) { canned_.insert(path, reply); }
    // Runs after every set command has been applied, to model a receiver's own reactions (one
    // that turns itself up when its AirPlay input is chosen, or will not be turned down).
    using SetReaction = std::function<void(FakeReceiver &, const RecordedRequest &)>;
    void setAfterSet(SetReaction reaction) { afterSet_ = std::move(reaction); }

    // The served state of one reply file ("main_getStatus"), with every applied set command.
    QJsonObject state(const QString &name) const { return files_.value(name); }
    void setState(const QString &name, const QJsonObject &object) { files_.insert(name, object); }
    // The main zone's volume in dB, as the receiver holds it now.
    double mainVolumeDB() const
    {
        return state(QStringLiteral("main_getStatus"))
            .value(QStringLiteral("actual_volume"))
            .toObject()
            .value(QStringLiteral("value"))
            .toDouble();
    }

    const QList<RecordedRequest> &requests() const { return requests_; }
    // The requests for one command ("main/setActualVolume") that were under way at the same
    // time as another one for it, in pairs (earlier, later); those still under way count until
    // now, those whose client hung up until the receiver carried them out. A connection that its
    // client closed is seen closed a moment after the client's next request may have been read:
    // one read within `closeNoticed` of a request that ended at its hang-up does not count.
    QList<std::pair<RecordedRequest, RecordedRequest>>
    overlapping(const QString &command, std::chrono::milliseconds closeNoticed = std::chrono::milliseconds(50)) const;
    void clearRequests() { requests_.clear(); }
    // Connections accepted so far (also those that never sent a full request).
    int connectionCount() const { return connections_; }

    // The port of the last "X-AppPort" registration, and the address it came from.
    std::optional<quint16> registeredPort() const { return registeredPort_; }
    // Sends one datagram from this receiver's address to the registered port; false when no
    // port is registered or the send fails.
    bool sendEvent(const QByteArray &datagram);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const RecordedRequest &request);
    void respond(QPointer<QTcpSocket> socket, const RecordedRequest &request);
    QByteArray answer(const RecordedRequest &request, int *status);
    void applySet(const QString &group, const QString &name, const RecordedRequest &request);
    enum class Ending { answered, hungUp, carriedOutAfterHangUp };
    void markEnded(quint64 serial, Ending ending);
    void writeResponse(QTcpSocket *socket, int status, const QByteArray &contentType,
                       const QByteArray &body, const QList<QByteArray> &extraHeaders = {});
    void drip(QPointer<QTcpSocket> socket, CannedReply reply, qsizetype offset, int round);

    QString folder_;
    QHash<QString, QJsonObject> files_;
    QTcpServer *server_ = nullptr;
    QUdpSocket *eventSocket_ = nullptr;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QList<RecordedRequest> requests_;
    QHash<QString, CannedReply> canned_;
    SetReaction afterSet_;
    std::chrono::milliseconds delay_{0};
    QHash<QString, std::chrono::milliseconds> commandDelays_;
    int httpStatus_ = 0;
    int responseCode_ = 0;
    bool hang_ = false;
    int connections_ = 0;
    quint64 lastSerial_ = 0;
    // Requests waiting for their delay's end, which carries them out whether or not their
    // client is still there.
    QSet<quint64> delayed_;
    std::optional<quint16> registeredPort_;
    QHostAddress registeredFrom_;
};

} // namespace tw::test
