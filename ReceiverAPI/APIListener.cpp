#include "ReceiverAPI/APIListener.h"

#include "ReceiverAPI/APILogging.h"
#include "ReceiverAPI/HTTPConnection.h"
#include "ReceiverAPI/LoopbackAddress.h"
#include "platform/Detached.h"
#include "platform/TcpStream.h"

#include <QMetaObject>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace tw {

// Carries a reply from a request's task (on whatever thread it finished) back to the
// listener's thread; once the listener is gone, replies are dropped.
class ReplyMailbox {
public:
    explicit ReplyMailbox(APIListener *listener) : listener_(listener), thread_(listener->thread()) {}

    void deliver(quint64 id, HTTPResponse response)
    {
        // A task that ends on the listener's own thread (its requests come back there from
        // the main thread) hands its reply over at once: the listener can only be closed on
        // that thread, so it is still there.
        if (QThread::currentThread() == thread_) {
            if (APIListener *listener = current())
                listener->deliver(id, response);
            return;
        }
        std::lock_guard lock(mutex_);
        if (!listener_)
            return;
        APIListener *listener = listener_;
        QMetaObject::invokeMethod(
            listener, [listener, id, response = std::move(response)] { listener->deliver(id, response); },
            Qt::QueuedConnection);
    }
    void close()
    {
        std::lock_guard lock(mutex_);
        listener_ = nullptr;
    }

private:
    APIListener *current()
    {
        std::lock_guard lock(mutex_);
        return listener_;
    }

    std::mutex mutex_;
    APIListener *listener_;
    QThread *const thread_; // the listener's thread; it never moves
};

namespace {

QCoro::Task<void> serveRequest(RequestHandler handler, HTTPRequest request, std::shared_ptr<ReplyMailbox> mailbox,
                               quint64 id)
{
    HTTPResponse response;
    bool answered = false;
    try {
        response = co_await handler.handle(std::move(request));
        answered = true;
    } catch (const std::exception &e) {
        qCWarning(lcAPIServer) << "request handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcAPIServer) << "request handler failed";
    }
    if (!answered)
        response = HTTPResponse::error(
            APIError(500, QStringLiteral("internal_error"), QStringLiteral("The request could not be answered.")));
    mailbox->deliver(id, std::move(response));
}

bool isTransientAcceptError(int code)
{
    // The caller went away, or the kernel refused this one caller: try the next.
    return code == ECONNABORTED || code == EINTR || code == EPROTO || code == EPERM || code == ENETDOWN ||
           code == ENOPROTOOPT || code == EHOSTDOWN || code == ENONET || code == EHOSTUNREACH ||
           code == EOPNOTSUPP || code == ENETUNREACH;
}

} // namespace

APIListener::APIListener(ReceiverAPIConfiguration configuration, RequestHandler handler, int maxConnections,
                         QObject *parent)
    : QObject(parent), configuration_(std::move(configuration)), handler_(std::move(handler)),
      maxConnections_(std::max(1, maxConnections)), mailbox_(std::make_shared<ReplyMailbox>(this))
{
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kAcceptRetryInterval);
    connect(&retryTimer_, &QTimer::timeout, this, &APIListener::resume);
    connect(&listener_, &TcpListener::connectionsWaiting, this, &APIListener::acceptWaiting);
}

APIListener::~APIListener()
{
    mailbox_->close();
    stop();
}

bool APIListener::listen(QString *error)
{
    const QHostAddress address = configuration_.localhostOnly ? QHostAddress(QHostAddress::LocalHost)
                                                               : QHostAddress(QHostAddress::Any);
    return listener_.listen(address, configuration_.port, kListenBacklog, error);
}

void APIListener::stop()
{
    retryTimer_.stop();
    listener_.close();
    registry_.cancelAll();
}

void APIListener::stopListening()
{
    retryTimer_.stop();
    listener_.close();
}

int APIListener::repliesOwed() const
{
    return registry_.count([](const HTTPConnection &connection) {
        return connection.phase() == HTTPConnection::Phase::AwaitingReply
            || connection.phase() == HTTPConnection::Phase::Writing;
    });
}

void APIListener::answerAllAndStop(const APIError &unanswered)
{
    stopListening();
    const HTTPResponse reply = HTTPResponse::error(unanswered);
    registry_.forEach([&reply](HTTPConnection &connection) { connection.send(reply); });
    registry_.cancelAll();
}

void APIListener::acceptWaiting()
{
    // Accepting in batches lets the event loop read the requests of callers just admitted:
    // under a flood of new callers, one without end would push each newcomer out before
    // its request, already in its socket, was ever read.
    for (int batch = 0; batch < kAcceptBatch && listener_.isListening(); ++batch) {
        if (registry_.size() >= maxConnections_) {
            if (!listener_.hasWaiting())
                return;
            if (!makeRoom()) {
                // Every connection has its request: further callers wait in the backlog
                // until one closes.
                listener_.setNotifying(false);
                return;
            }
        }
        TcpListener::Accepted accepted;
        int code = 0;
        switch (listener_.accept(&accepted, &code)) {
        case TcpListener::AcceptResult::NoneWaiting:
            return;
        case TcpListener::AcceptResult::Accepted:
            shortageLogged_ = false;
            admit(accepted);
            break;
        case TcpListener::AcceptResult::Failed:
            if (isTransientAcceptError(code))
                break;
            // Out of descriptors or buffers (or worse): pause, then try again, rather than
            // spinning on a ready socket or silently refusing everyone from now on.
            if (!shortageLogged_) {
                qCWarning(lcAPIServer) << "accepting connections failed, retrying:" << std::strerror(code);
                shortageLogged_ = true;
            }
            listener_.setNotifying(false);
            retryTimer_.start();
            return;
        }
    }
}

bool APIListener::makeRoom()
{
    // Slow or idle callers must not lock everyone else out: the one that has waited longest
    // without a complete request gives its place to the newcomer.
    HTTPConnection *oldest = registry_.longestWaitingForRequest();
    if (!oldest)
        return false;
    if (!evictionLogged_) {
        qCInfo(lcAPIServer) << "connection limit reached; closing the callers that wait longest for their request";
        evictionLogged_ = true;
    }
    oldest->cancel(); // unregisters it at once
    return true;
}

void APIListener::resume()
{
    if (!listener_.isListening())
        return;
    listener_.setNotifying(true);
    acceptWaiting();
}

void APIListener::admit(const TcpListener::Accepted &accepted)
{
    if (configuration_.localhostOnly && !isLoopbackPeer(accepted.peer)) {
        TcpStream(accepted.descriptor).close(); // refused without a reply
        return;
    }
    const quint64 id = nextId_++;
    auto *connection = new HTTPConnection(accepted.descriptor, id, configuration_, this);
    connect(connection, &HTTPConnection::requestReady, this, &APIListener::onRequest);
    connect(connection, &HTTPConnection::closed, this, &APIListener::onClosed);
    registry_.add(id, connection);
    connection->start();
}

void APIListener::onRequest(quint64 id, const HTTPRequest &request)
{
    spawnDetached(serveRequest(handler_, request, mailbox_, id), QStringLiteral("API request"));
}

void APIListener::deliver(quint64 id, const HTTPResponse &response)
{
    if (HTTPConnection *connection = registry_.find(id))
        connection->send(response);
}

void APIListener::onClosed(quint64 id)
{
    registry_.remove(id);
    if (auto *connection = qobject_cast<HTTPConnection *>(sender()))
        connection->deleteLater();
    if (listener_.isListening() && !retryTimer_.isActive() && !listener_.isNotifying()
        && registry_.size() < maxConnections_)
        listener_.setNotifying(true);
}

} // namespace tw
