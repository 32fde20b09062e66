#pragma once
// HTTPConnection: one accepted connection of the API server. Reads one request within the
// arrival time limit, hands it on, sends the one reply, ends its sending side, drains what the
// caller still sends for a moment, and closes. Lives on the server's thread.

#include "ReceiverAPI/HTTPRequest.h"
#include "ReceiverAPI/HTTPRequestParser.h"
#include "ReceiverAPI/HTTPResponse.h"
#include "ReceiverAPI/ReceiverAPIConfiguration.h"

#include <QObject>
#include <QTimer>

namespace tw {

class TcpStream;

class HTTPConnection : public QObject {
    Q_OBJECT
public:
    enum class Phase { Reading, AwaitingReply, Writing, Draining, Closed };

    // Takes ownership of the connected descriptor.
    HTTPConnection(int descriptor, quint64 id, const ReceiverAPIConfiguration &configuration,
                   QObject *parent = nullptr);
    ~HTTPConnection() override;

    quint64 id() const { return id_; }
    Phase phase() const { return phase_; }

    // Starts the arrival time limit and reading.
    void start();
    // Sends the reply to the request handed on by requestReady(); ignored in any other phase.
    void send(const HTTPResponse &response);
    // Closes at once without a reply.
    void cancel();

Q_SIGNALS:
    void requestReady(quint64 id, const tw::HTTPRequest &request);
    void closed(quint64 id);

private:
    void onReadable();
    void onDeadline();
    void onAllWritten();
    void sendReply(const HTTPResponse &response);
    // Reading data after the request: discarded, up to kMaxDrainBytes.
    bool discard(qsizetype bytes);
    void close();

    const quint64 id_;
    const int requestTimeoutMs_;
    TcpStream *stream_;
    HTTPRequestParser parser_;
    QTimer deadline_;
    Phase phase_ = Phase::Reading;
    bool peerEnded_ = false;
    qsizetype discarded_ = 0;
};

} // namespace tw
