/*
 * Plays a receiver over HTTP, with JSON files as its state. A connection carries one request:
 * onReadyRead collects the head and records it, handle applies hanging or a delay, and respond
 * sends a canned reply or what answer makes of the state. Setting commands change the loaded
 * objects in memory, so a later status read shows them. Each record is tied to its socket by a
 * serial number and gets its end from markEnded, which overlapping uses to find commands that were
 * under way together. All of it runs on the event loop of the object's thread, which must keep
 * turning.
 */
#include "tests/fakes/FakeReceiver.h"

#include "tests/fakes/HttpHead.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUrlQuery>

namespace tw::test {
namespace {

const QString kControlPrefix = QStringLiteral("/YamahaExtendedControl/v1/");
// Bounds what is buffered for a connection whose head never ends; beyond it the socket is aborted.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool queryBool(const QString &value)
{
    return value == QLatin1String("true");
}

} // namespace

// For example "/YamahaExtendedControl/v1/main/setVolume" gives "main/setVolume". A path outside
// the prefix gives an empty string, which answer turns into a 404.
QString RecordedRequest::command() const
{
    return path.startsWith(kControlPrefix) ? path.mid(kControlPrefix.size()) : QString();
}

QString RecordedRequest::queryValue(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

// Each file's name without ".json" is its key: main_getStatus.json becomes "main_getStatus", the
// form answer builds from the command main/getStatus. Files that can't be opened are skipped.
FakeReceiver::FakeReceiver(QString folder, QObject *parent)
    : QObject(parent), folder_(std::move(folder))
{
    const QDir dir(folder_);
    for (const QString &file : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(f.readAll());
        // A file that is no JSON object is served as it stands through a canned reply.
        if (document.isObject()) {
            files_.insert(file.chopped(5), document.object());
        } else {
            // The JSON attempt has read the file to its end, so the raw body needs a rewind.
            f.seek(0);
            const QString name = file.chopped(5);
            // Only the first underscore separates group from name, so later ones stay in the name.
            // A file with none, or with one in front, is not served.
            const qsizetype cut = name.indexOf(QLatin1Char('_'));
            if (cut > 0) {
                CannedReply raw;
                raw.body = f.readAll();
                canned_.insert(kControlPrefix + name.left(cut) + QLatin1Char('/') + name.mid(cut + 1),
                               raw);
            }
        }
    }
}

FakeReceiver::~FakeReceiver() = default;

bool FakeReceiver::listen(const QHostAddress &address, quint16 port)
{
    server_ = new QTcpServer(this);
    if (!server_->listen(address, port))
        return false;
    connect(server_, &QTcpServer::newConnection, this, &FakeReceiver::onNewConnection);
    eventSocket_ = new QUdpSocket(this);
    // Port 0 lets the system choose the port events are sent from.
    eventSocket_->bind(address, 0);
    return true;
}

quint16 FakeReceiver::port() const
{
    return server_ ? server_->serverPort() : 0;
}

QHostAddress FakeReceiver::address() const
{
    return server_ ? server_->serverAddress() : QHostAddress();
}

QString FakeReceiver::host() const
{
    return address().toString() + QLatin1Char(':') + QString::number(port());
}

// Fails until some request has carried a valid X-AppPort header, since that is where the port
// comes from. True means the whole datagram was handed to the system, not that it arrived.
bool FakeReceiver::sendEvent(const QByteArray &datagram)
{
    if (!registeredPort_ || !eventSocket_)
        return false;
    const QHostAddress to =
        registeredFrom_.isNull() ? QHostAddress(QHostAddress::LocalHost) : registeredFrom_;
    return eventSocket_->writeDatagram(datagram, to, *registeredPort_) == datagram.size();
}

void FakeReceiver::onNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A serial of 0 means the client left before its head was complete, so there is no record
        // to end. After a normal answer this does nothing, because markEnded keeps the first
        // ending.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A delayed request is carried out at its delay's end all the same.
            if (const quint64 serial = socket->property("serial").toULongLong(); serial && !delayed_.contains(serial))
                markEnded(serial, Ending::hungUp);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffers are keyed by pointer; a leftover entry could be taken for that of a new
        // socket at the same address.
        connect(socket, &QObject::destroyed, this, [this, socket] { buffers_.remove(socket); });
    }
}

void FakeReceiver::onReadyRead(QTcpSocket *socket)
{
    // Once the head has been taken, further bytes on the connection, such as a body, are ignored.
    if (!buffers_.contains(socket) && socket->property("answered").toBool())
        return;
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > kMaxHeadBytes)
            socket->abort();
        return;
    }
    const HttpHead head = parseHttpHead(buffer.left(end));
    buffers_.remove(socket);
    socket->setProperty("answered", true);

    RecordedRequest request;
    request.time = std::chrono::steady_clock::now();
    request.peer = socket->peerAddress();
    request.method = head.method;
    request.path = head.path;
    request.query = head.query;
    // Header names are stored in lower case, so respond finds "x-appport" however the client wrote
    // it.
    for (const auto &[name, value] : head.headers)
        request.headers.insert(name.toLower(), value);
    request.serial = ++lastSerial_;
    socket->setProperty("serial", request.serial);
    requests_.append(request);
    handle(socket, request);
}

void FakeReceiver::handle(QTcpSocket *socket, const RecordedRequest &request)
{
    // The request is already recorded but gets no answer, so it stays without an end until its
    // client hangs up.
    if (hang_)
        return;
    const QPointer<QTcpSocket> guarded(socket);
    // The most exact delay wins: first the command with its query, as in
    // "main/setActualVolume?mode=db&value=-60.0", then the command alone, then the general delay.
    // The query has to match as sent, in order and spelling.
    const std::chrono::milliseconds delay = commandDelays_.value(
        request.command() + QLatin1Char('?') + request.query, commandDelays_.value(request.command(), delay_));
    if (delay.count() > 0) {
        // While the serial is in this set, the disconnect handler leaves the record open, and
        // respond ends it when the delay is over. The timer holds the request by value, because
        // the caller's copy is gone by then, and the socket by QPointer, which turns null if it is
        // deleted.
        delayed_.insert(request.serial);
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, guarded, request] {
            delayed_.remove(request.serial);
            respond(guarded, request);
        });
        return;
    }
    respond(guarded, request);
}

void FakeReceiver::respond(QPointer<QTcpSocket> socket, const RecordedRequest &request)
{
    // Registration comes before the check on the socket, so a client that has hung up still
    // registers its port. 0, values above 65535 and text that is no number leave the earlier
    // registration in place.
    if (request.header("x-appport").size() > 0) {
        bool ok = false;
        const uint port = request.header("x-appport").toUInt(&ok);
        if (ok && port > 0 && port <= 65535) {
            registeredPort_ = static_cast<quint16>(port);
            registeredFrom_ = request.peer;
        }
    }
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        // Its client hung up while the receiver was busy with it: carried out, not answered.
        if (!canned_.contains(request.path)) {
            // Called for its effect on the state; the body and status have nowhere to go.
            int status = 200;
            answer(request, &status);
        }
        markEnded(request.serial, Ending::carriedOutAfterHangUp);
        return;
    }
    if (auto it = canned_.constFind(request.path); it != canned_.constEnd()) {
        const CannedReply reply = *it;
        // The client sees the connection close without a single byte. No answer is marked, so the
        // disconnect handler ends the record.
        if (reply.cutOff) {
            socket->disconnectFromHost();
            return;
        }
        // The head has no Content-Length, so the body lasts until the connection closes, which
        // lets drip send it piece by piece.
        if (reply.chunkInterval) {
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " "
                          + reasonPhrase(reply.status) + "\r\nContent-Type: " + reply.contentType
                          + "\r\nConnection: close\r\n\r\n");
            drip(socket, reply, 0, 0);
            return;
        }
        writeResponse(socket, reply.status, reply.contentType, reply.body, reply.extraHeaders);
        return;
    }
    int status = 200;
    const QByteArray body = answer(request, &status);
    writeResponse(socket, status, "application/json", body);
}

// Sends one chunk per interval and goes round the body again at its end. With 10 bytes, chunks of
// 4 and a repeat of 2, it sends 4, 4 and 2 bytes twice, then closes when the round count reaches
// 2. A negative repeat goes on until the client leaves.
void FakeReceiver::drip(QPointer<QTcpSocket> socket, CannedReply reply, qsizetype offset, int round)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (offset >= reply.body.size()) {
        offset = 0;
        ++round;
        if (reply.repeat >= 0 && round >= reply.repeat) {
            socket->disconnectFromHost();
            return;
        }
    }
    socket->write(reply.body.mid(offset, reply.chunkBytes));
    const qsizetype next = offset + reply.chunkBytes;
    QTimer::singleShot(*reply.chunkInterval, this,
                       [this, socket, reply, next, round] { drip(socket, reply, next, round); });
}

QByteArray FakeReceiver::answer(const RecordedRequest &request, int *status)
{
    // Both forced failures come before applySet, so a command refused this way leaves the state
    // unchanged and afterSet_ is not called. The HTTP status wins if both are set.
    if (httpStatus_ != 0) {
        *status = httpStatus_;
        return "<html>error</html>";
    }
    if (responseCode_ != 0)
        return "{\"response_code\":" + QByteArray::number(responseCode_) + "}";
    const QString command = request.command();
    const qsizetype slash = command.indexOf(QLatin1Char('/'));
    if (request.method != "GET" || slash <= 0) {
        *status = 404;
        return "<html>not found</html>";
    }
    const QString group = command.left(slash);
    const QString name = command.mid(slash + 1);
    if (name.startsWith(QLatin1String("set"))) {
        applySet(group, name, request);
        // Runs once the state has changed but before the reply is written, so whatever it alters
        // is in place when the client hears back.
        if (afterSet_)
            afterSet_(*this, request);
        return "{\"response_code\":0}";
    }
    const QString file = group + QLatin1Char('_') + name;
    if (!files_.contains(file))
        return "{\"response_code\":3}"; // the receiver's answer for a request it lacks
    return QJsonDocument(files_.value(file)).toJson(QJsonDocument::Compact);
}

// Works on a copy of the stored object and puts it back at the end. A setting not handled here
// changes no value, yet answer still reports success for it.
void FakeReceiver::applySet(const QString &group, const QString &name,
                            const RecordedRequest &request)
{
    auto value = [&request](const char *key) { return request.queryValue(QLatin1String(key)); };
    if (group == QLatin1String("netusb")) {
        QJsonObject play = files_.value(QStringLiteral("netusb_getPlayInfo"));
        if (name == QLatin1String("setPlayback")) {
            const QString action = value("playback");
            // Skipping restarts the play time and leaves the playback state alone; other actions
            // are stored as that state.
            if (action == QLatin1String("previous") || action == QLatin1String("next"))
                play.insert(QStringLiteral("play_time"), 0);
            else
                play.insert(QStringLiteral("playback"), action);
        }
        files_.insert(QStringLiteral("netusb_getPlayInfo"), play);
        return;
    }
    const QString file = group + QStringLiteral("_getStatus");
    QJsonObject status = files_.value(file);
    if (name == QLatin1String("setPower")) {
        QString power = value("power");
        if (power == QLatin1String("toggle"))
            power = status.value(QStringLiteral("power")).toString() == QLatin1String("on")
                ? QStringLiteral("standby") : QStringLiteral("on");
        status.insert(QStringLiteral("power"), power);
    } else if (name == QLatin1String("setVolume")) {
        status.insert(QStringLiteral("volume"), value("volume").toInt());
    } else if (name == QLatin1String("setActualVolume")) {
        // Replaces the whole object and leaves "volume" as it was; setVolume likewise doesn't
        // touch this one.
        status.insert(QStringLiteral("actual_volume"),
                      QJsonObject{{QStringLiteral("mode"), QStringLiteral("db")},
                                  {QStringLiteral("value"), value("value").toDouble()},
                                  {QStringLiteral("unit"), QStringLiteral("dB")}});
    } else if (name == QLatin1String("setMute")) {
        status.insert(QStringLiteral("mute"), queryBool(value("enable")));
    } else if (name == QLatin1String("setInput")) {
        status.insert(QStringLiteral("input"), value("input"));
    } else if (name == QLatin1String("setSoundProgram")) {
        status.insert(QStringLiteral("sound_program"), value("program"));
    } else if (name == QLatin1String("setToneControl")) {
        QJsonObject tone = status.value(QStringLiteral("tone_control")).toObject();
        const QUrlQuery query(request.query);
        // Only the parts named in the query change. Without these checks a command with bass alone
        // would set treble to 0, since a missing value reads as an empty string.
        if (query.hasQueryItem(QStringLiteral("mode")))
            tone.insert(QStringLiteral("mode"), value("mode"));
        if (query.hasQueryItem(QStringLiteral("bass")))
            tone.insert(QStringLiteral("bass"), value("bass").toInt());
        if (query.hasQueryItem(QStringLiteral("treble")))
            tone.insert(QStringLiteral("treble"), value("treble").toInt());
        status.insert(QStringLiteral("tone_control"), tone);
    } else if (name == QLatin1String("setSubwooferVolume")) {
        status.insert(QStringLiteral("subwoofer_volume"), value("volume").toInt());
    } else if (name == QLatin1String("setExtraBass")) {
        status.insert(QStringLiteral("extra_bass"), queryBool(value("enable")));
    } else if (name == QLatin1String("setSurroundAI")) {
        status.insert(QStringLiteral("surround_ai"), queryBool(value("enable")));
    }
    files_.insert(file, status);
}

void FakeReceiver::markEnded(quint64 serial, Ending ending)
{
    for (RecordedRequest &request : requests_) {
        // The first ending stands, so the disconnect that follows an answer can't turn it into a
        // hang-up.
        if (request.serial == serial && !request.ended) {
            request.ended = std::chrono::steady_clock::now();
            request.answered = ending == Ending::answered;
            request.carriedOutAfterHangUp = ending == Ending::carriedOutAfterHangUp;
        }
    }
}

// Pairs each request for the command with later ones that arrived before it ended; one without an
// end counts as running until now. A close by the client may be noticed late, so closeNoticed is
// taken off that end: with a close seen at 1000 ms and an allowance of 50, a request at 960 is no
// overlap and one at 940 is.
QList<std::pair<RecordedRequest, RecordedRequest>> FakeReceiver::overlapping(const QString &command,
                                                                          std::chrono::milliseconds closeNoticed) const
{
    QList<std::pair<RecordedRequest, RecordedRequest>> pairs;
    const auto now = std::chrono::steady_clock::now();
    for (qsizetype i = 0; i < requests_.size(); ++i) {
        const RecordedRequest &earlier = requests_[i];
        if (earlier.command() != command)
            continue;
        for (qsizetype j = i + 1; j < requests_.size(); ++j) {
            const RecordedRequest &later = requests_[j];
            if (later.command() != command)
                continue;
            const auto end = earlier.ended.value_or(now);
            const bool closedByClient = earlier.ended && !earlier.answered && !earlier.carriedOutAfterHangUp;
            if (later.time < (closedByClient ? end - closeNoticed : end))
                pairs.append({earlier, later});
        }
    }
    return pairs;
}

void FakeReceiver::writeResponse(QTcpSocket *socket, int status, const QByteArray &contentType,
                                 const QByteArray &body, const QList<QByteArray> &extraHeaders)
{
    // Marked before the bytes go out, so a client that has its reply finds the record ended, and
    // the disconnect below isn't taken for a hang-up.
    markEnded(socket->property("serial").toULongLong(), Ending::answered);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status)
        + "\r\nContent-Type: " + contentType + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    for (const QByteArray &line : extraHeaders)
        head += line + "\r\n";
    socket->write(head + "\r\n" + body);
    // Qt closes the socket only after the pending bytes are written, so the reply isn't cut short.
    socket->disconnectFromHost();
}

} // namespace tw::test
