#pragma once
// Loopback HTTP requests through curl (a real client, no proxy), and the process runner they use.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace tw::test {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end while this thread's event loop keeps serving (fakes live here).
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, int timeoutMs = 20000);

struct HttpReply {
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request with curl, bearer token attached.
HttpReply curlRequest(const QString &method, const QString &url, const QString &token,
                      const QByteArray &body = {});

struct HttpCall {
    QString method;
    QString url;
    QByteArray body;
};

// One request with curl started in the background (bearer token attached), for callers that
// wait at the same time; replyOf reads its answer once it has ended (status 0: no reply).
std::unique_ptr<QProcess> startCurl(const HttpCall &call, const QString &token, int maxSeconds = 15);
HttpReply replyOf(QProcess &curl);

// The calls one after another in a single curl run, while this thread waits WITHOUT serving its
// event loop: nothing queued for this thread runs before the last reply. The statuses, in order.
QList<int> curlBurst(const QList<HttpCall> &calls, const QString &token);

} // namespace tw::test
