#pragma once
// A small HTTP/1.1 server for fakes, on a loopback port: reads each request (head and a
// Content-Length body), records it, and answers with what the owner's handler gives, which can
// be delayed, cut short or withheld. One request per connection.
#include "tests/fakes/HttpHead.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace tw::test {

struct HttpRequestRecord : HttpHead {
    QByteArray body;
    std::chrono::steady_clock::time_point time;

    // The first value of a header, the name matched without regard to case.
    QByteArray header(const QByteArray &name) const;
    // The query's items in order, percent-decoded.
    QList<std::pair<QString, QString>> queryItems() const;
    QString queryValue(const QString &name) const;
    // The body's form items ("a=1&b=2"), percent-decoded.
    QList<std::pair<QString, QString>> formItems() const;
    QString formValue(const QString &name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // Content-Length is added
    std::chrono::milliseconds delay{0};
    bool hang = false;       // never answer (the connection stays open)
    bool cutShort = false;   // announce the whole body, send half, close
    std::optional<qint64> announcedLength; // a Content-Length other than the body's

    static HttpAnswer json(int status, const QByteArray &body);
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpRequestRecord &)>;

    explicit LoopbackHttpServer(Handler handler, QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Serves on 127.0.0.1 and a port the system chooses; false when it cannot bind.
    bool listen();
    // "http://127.0.0.1:<port>"
    QUrl origin() const;

    const QList<HttpRequestRecord> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QPointer<QTcpSocket> socket, const HttpAnswer &answer);

    Handler handler_;
    QTcpServer *server_ = nullptr;
    QList<HttpRequestRecord> requests_;
};

} // namespace tw::test
