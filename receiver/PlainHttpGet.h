#pragma once
// PlainHttpGet: one GET over plain HTTP on a connection of its own, closed after the reply.
// The reply is read as it arrives with bounded buffers (HttpReplyReader), so a peer that
// sends without end, however it frames its reply, costs no more memory than the bounds and
// is cut off at once; nothing is kept between requests, so no fault outlives its request.
// Lives on the thread that made it.

#include "receiver/HttpReplyReader.h"
#include "receiver/TransportError.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace tw {

class PlainHttpGet : public QObject {
    Q_OBJECT
public:
    // Largest status line plus header lines of a reply.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    PlainHttpGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, std::chrono::milliseconds timeout,
                 qint64 maxBodyBytes, QObject *parent = nullptr);
    ~PlainHttpGet() override;

    // Connects and sends the request; finished() follows, never from inside start().
    void start();
    bool isFinished() const { return finished_; }
    // Ends the request at once, if it has not ended: it fails as stopped.
    void stop();

    // After finished(): the failure, or else the reply.
    const std::optional<TransportError> &error() const { return error_; }
    const HttpReplyReader &reply() const { return reader_; }

Q_SIGNALS:
    void finished();

private:
    void connectNow();
    void connectTo(QList<QHostAddress> addresses);
    void connectNext();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void fail(TransportError error);
    void complete();
    void end();

    const QUrl url_;
    const QList<QPair<QByteArray, QByteArray>> headers_;
    QTcpSocket *socket_;
    // A name's addresses not tried yet.
    QList<QHostAddress> addresses_;
    QTimer deadline_;
    HttpReplyReader reader_;
    std::optional<TransportError> error_;
    bool connected_ = false;
    bool finished_ = false;
};

} // namespace tw
