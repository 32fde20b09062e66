#include "receiver/PlainHttpGet.h"

#include "platform/HostLookup.h"

#include <QTcpSocket>

namespace tw {
namespace {

// Bytes taken from the connection at a time; the socket buffers no more than this either.
constexpr qint64 kReadBytes = 64 * 1024;

} // namespace

PlainHttpGet::PlainHttpGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, std::chrono::milliseconds timeout,
                           qint64 maxBodyBytes, QObject *parent)
    : QObject(parent), url_(std::move(url)), headers_(std::move(headers)), socket_(new QTcpSocket(this)),
      reader_(kMaxHeadBytes, maxBodyBytes)
{
    socket_->setReadBufferSize(kReadBytes);
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    deadline_.setInterval(timeout);
    connect(&deadline_, &QTimer::timeout, this, [this] { fail(TransportError::timedOut()); });
    connect(socket_, &QTcpSocket::connected, this, &PlainHttpGet::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &PlainHttpGet::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &PlainHttpGet::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &PlainHttpGet::onSocketError);
}

PlainHttpGet::~PlainHttpGet() = default;

void PlainHttpGet::start()
{
    deadline_.start();
    // Everything happens from the event loop: a connect can fail inside connectToHost (no
    // route to the network fails at once), and its failure must reach a caller that only
    // waits for finished() after start() has returned.
    QMetaObject::invokeMethod(this, &PlainHttpGet::connectNow, Qt::QueuedConnection);
}

void PlainHttpGet::connectNow()
{
    if (finished_)
        return;
    if (url_.scheme() != QLatin1String("http") || url_.host().isEmpty())
        return fail({TransportError::Kind::other, QStringLiteral("unsupported URL")});
    // A name is looked up on a look-up thread, never by the socket itself: Qt's own look-ups
    // are waited for when the program quits, however long the resolver takes.
    if (QHostAddress literal; literal.setAddress(url_.host()))
        return connectTo({literal});
    lookUpAddressesLater(url_.host(), this, [this](QList<QHostAddress> addresses) {
        if (finished_)
            return;
        if (addresses.isEmpty())
            return fail({TransportError::Kind::hostNotFound,
                         QStringLiteral("A server with the specified hostname could not be found.")});
        connectTo(std::move(addresses));
    });
}

void PlainHttpGet::connectTo(QList<QHostAddress> addresses)
{
    addresses_ = std::move(addresses);
    connectNext();
}

void PlainHttpGet::connectNext()
{
    if (finished_ || addresses_.isEmpty())
        return;
    socket_->abort();
    socket_->connectToHost(addresses_.takeFirst(), static_cast<quint16>(url_.port(80)));
}

void PlainHttpGet::onConnected()
{
    connected_ = true;
    QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url_.hasQuery())
        target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url_.port() >= 0)
        host += ':' + QByteArray::number(url_.port());
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headers_)
        request += name + ": " + value + "\r\n";
    request += "Connection: close\r\n\r\n";
    socket_->write(request);
    // Out now, not on the socket's next turn of its thread's event loop.
    socket_->flush();
}

void PlainHttpGet::onReadyRead()
{
    while (!finished_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(kReadBytes);
        switch (reader_.feed(chunk)) {
        case HttpReplyReader::State::NeedMore:
            break;
        case HttpReplyReader::State::Complete:
            return complete();
        case HttpReplyReader::State::TooLarge:
            return fail(TransportError::tooLarge());
        case HttpReplyReader::State::Malformed:
            return fail({TransportError::Kind::other, QStringLiteral("The reply could not be read.")});
        }
    }
}

void PlainHttpGet::onDisconnected()
{
    if (finished_)
        return;
    onReadyRead(); // what arrived with the end
    if (finished_)
        return;
    if (reader_.finish() == HttpReplyReader::State::Complete)
        return complete();
    fail({TransportError::Kind::connectionLost, QStringLiteral("The network connection was lost.")});
}

void PlainHttpGet::onSocketError()
{
    if (finished_)
        return;
    // A name's next address is tried when this one could not be reached (once the socket is
    // done with its failure).
    if (!addresses_.isEmpty() && !connected_) {
        QMetaObject::invokeMethod(this, &PlainHttpGet::connectNext, Qt::QueuedConnection);
        return;
    }
    switch (socket_->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        return onDisconnected();
    case QAbstractSocket::ConnectionRefusedError:
        return fail({TransportError::Kind::cannotConnect, QStringLiteral("Could not connect to the server.")});
    case QAbstractSocket::HostNotFoundError:
        return fail({TransportError::Kind::hostNotFound,
                     QStringLiteral("A server with the specified hostname could not be found.")});
    case QAbstractSocket::SocketTimeoutError:
        return fail(TransportError::timedOut());
    default:
        if (socket_->state() == QAbstractSocket::ConnectedState || reader_.status() != 0)
            return fail({TransportError::Kind::connectionLost, QStringLiteral("The network connection was lost.")});
        // Before a connection, a network error is the network having no way to the address
        // ("Network unreachable", "Host unreachable"); its own words are shown.
        if (socket_->error() == QAbstractSocket::NetworkError)
            return fail({TransportError::Kind::unreachable, socket_->errorString()});
        return fail({TransportError::Kind::other, socket_->errorString()});
    }
}

void PlainHttpGet::stop()
{
    fail(TransportError::stopped());
}

void PlainHttpGet::fail(TransportError error)
{
    if (finished_)
        return;
    error_ = std::move(error);
    end();
}

void PlainHttpGet::complete()
{
    if (finished_)
        return;
    end();
}

void PlainHttpGet::end()
{
    finished_ = true;
    deadline_.stop();
    socket_->disconnect(this);
    socket_->abort(); // nothing more is read, whatever the peer still sends
    Q_EMIT finished();
}

} // namespace tw
