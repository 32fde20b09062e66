/*
 * Collects the bytes of each connection until one whole request is there, parses and records it,
 * then lets the handler decide the answer. Partial input and the "answered" flag live as
 * properties on the socket itself, so connections share only the request list and the handler. All
 * of it runs through Qt signals and a timer, so the owner's thread needs a running event loop.
 * listen() must succeed before origin() gives a usable port.
 */
#include "tests/fakes/LoopbackHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tw::test {
namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 4 * 1024 * 1024;

// Splits before it decodes, so an encoded %26 or %3D stays inside its item: "a=1&b&c=x%3Dy" gives
// (a, 1), (b, empty) and (c, x=y). A '+' stays a plus, since QUrl::fromPercentEncoding() does not
// turn it into a space.
QList<std::pair<QString, QString>> decodeItems(const QByteArray &text)
{
    QList<std::pair<QString, QString>> items;
    // Splitting an empty text would give one empty item instead of none.
    if (text.isEmpty())
        return items;
    for (const QByteArray &item : text.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        items.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

// The first match wins. A missing name and an empty value both come back as an empty string; the
// item lists tell them apart.
QString valueOf(const QList<std::pair<QString, QString>> &items, const QString &name)
{
    for (const auto &[key, value] : items) {
        if (key == name)
            return value;
    }
    return {};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    // Keeps the status line complete for a code that has no phrase here.
    default: return "Status";
    }
}

// The size of a complete request in `buffer` (head and body), or 0 while it is incomplete.
qsizetype completeSize(const QByteArray &buffer, qsizetype *headEnd)
{
    *headEnd = buffer.indexOf("\r\n\r\n");
    if (*headEnd < 0)
        return 0;
    qsizetype length = 0;
    for (const QByteArray &line : buffer.left(*headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": a 50-byte head with Content-Length 10 is complete at
    // 64 bytes. Without a Content-Length the request ends at the blank line.
    const qsizetype total = *headEnd + 4 + length;
    return buffer.size() >= total ? total : 0;
}

} // namespace

QByteArray HttpRequestRecord::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<std::pair<QString, QString>> HttpRequestRecord::queryItems() const
{
    // parseHttpHead() made the query from Latin-1, so this gives back the bytes as sent.
    return decodeItems(query.toLatin1());
}

QString HttpRequestRecord::queryValue(const QString &name) const
{
    return valueOf(queryItems(), name);
}

QList<std::pair<QString, QString>> HttpRequestRecord::formItems() const
{
    return decodeItems(body);
}

QString HttpRequestRecord::formValue(const QString &name) const
{
    return valueOf(formItems(), name);
}

HttpAnswer HttpAnswer::json(int status, const QByteArray &body)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return answer;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler))
{
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen()
{
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost, 0))
        return false;
    connect(server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    return true;
}

QUrl LoopbackHttpServer::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // The port is 0 until listen() has created and bound the server.
    url.setPort(server_ ? server_->serverPort() : 0);
    return url;
}

void LoopbackHttpServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    // Bytes after the first request are read and dropped, so they neither pile up nor count as a
    // second request.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    qsizetype headEnd = 0;
    const qsizetype total = completeSize(buffer, &headEnd);
    if (total == 0) {
        // The limit applies to an unfinished request and to head and body together: 65536 +
        // 4194304 = 4259840 bytes.
        if (buffer.size() > kMaxHeadBytes + kMaxBodyBytes)
            socket->abort();
        else
            socket->setProperty("buffer", buffer);
        return;
    }
    // Set before the handler runs, so that it also covers the time in which an answer is delayed
    // or withheld.
    socket->setProperty("answered", true);
    socket->setProperty("buffer", QVariant());

    HttpRequestRecord request;
    // Assigns only the HttpHead part of the record; time and body are filled in below.
    static_cast<HttpHead &>(request) = parseHttpHead(buffer.left(headEnd));
    request.time = std::chrono::steady_clock::now();
    request.body = buffer.mid(headEnd + 4, total - headEnd - 4);
    // Recorded before the handler is called, so the handler already finds this request in
    // requests().
    requests_.append(request);

    const HttpAnswer reply = handler_(request);
    if (reply.hang)
        return;
    // The client may disconnect during the delay and the socket be deleted; the QPointer is then
    // null and answer() returns at once.
    const QPointer<QTcpSocket> guarded(socket);
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, this, [this, guarded, reply] { answer(guarded, reply); });
    else
        answer(guarded, reply);
}

void LoopbackHttpServer::answer(QPointer<QTcpSocket> socket, const HttpAnswer &reply)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // The length is that of the whole body even when cutShort is set: a 10-byte body is announced
    // as 10 and 5 bytes are sent.
    head += "Content-Length: " + QByteArray::number(reply.announcedLength.value_or(reply.body.size())) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + (reply.cutShort ? reply.body.left(reply.body.size() / 2) : reply.body));
    // Qt closes the connection only after the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace tw::test
