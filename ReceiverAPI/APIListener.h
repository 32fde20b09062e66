#pragma once
// APIListener: the API server's TCP listener and its connections, on the server's thread.
// Admits callers (only loopback ones in localhost-only mode), keeps at most a capped number
// of connections open (when full, a new caller replaces the one that has waited longest for
// its request; when every connection has its request, the rest wait in the backlog), recovers
// when the process runs out of descriptors, and hands each complete request to the request
// handler in a task of its own.

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/ConnectionRegistry.h"
#include "ReceiverAPI/ConnectionLimits.h"
#include "ReceiverAPI/ReceiverAPIConfiguration.h"
#include "ReceiverAPI/RequestHandler.h"
#include "platform/TcpListener.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace tw {

class ReplyMailbox;

class APIListener : public QObject {
    Q_OBJECT
public:
    APIListener(ReceiverAPIConfiguration configuration, RequestHandler handler,
                int maxConnections = kMaxOpenConnections, QObject *parent = nullptr);
    ~APIListener() override;

    // Listens on the configured port, on 127.0.0.1 in localhost-only mode, else on every
    // address. Returns false with the system's text on failure.
    bool listen(QString *error);
    quint16 port() const { return listener_.port(); }
    // Stops listening and closes every open connection.
    void stop();
    // Stops listening; the open connections stay, so that the requests under way can still be
    // answered.
    void stopListening();
    // Connections whose request is in but whose reply is not written yet.
    int repliesOwed() const;
    // Answers every request still waiting for its reply with this error, then stops.
    void answerAllAndStop(const APIError &unanswered);

    int openConnections() const { return registry_.size(); }
    // True while accepting is suspended after a resource shortage.
    bool isBackingOff() const { return retryTimer_.isActive(); }

    // Called by a request's task through the mailbox, on this object's thread.
    void deliver(quint64 id, const HTTPResponse &response);

private:
    void acceptWaiting();
    // At the cap: closes the connection that has waited longest for its request. False when
    // every open connection has a complete request.
    bool makeRoom();
    void admit(const TcpListener::Accepted &accepted);
    void onRequest(quint64 id, const HTTPRequest &request);
    void onClosed(quint64 id);
    void resume();

    const ReceiverAPIConfiguration configuration_;
    const RequestHandler handler_;
    const int maxConnections_;
    TcpListener listener_;
    ConnectionRegistry registry_;
    QTimer retryTimer_;
    std::shared_ptr<ReplyMailbox> mailbox_;
    quint64 nextId_ = 1;
    bool shortageLogged_ = false;
    bool evictionLogged_ = false;
};

} // namespace tw
