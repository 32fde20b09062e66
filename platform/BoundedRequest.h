#pragma once
// One HTTP request with a bound on its total time and on the bytes of its body, cancellable
// through a CancelToken. Every HTTP request of the application (receiver commands, album art,
// device descriptions, Spotify) goes through it.

#include "platform/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace tw {

struct HttpLimits {
    std::chrono::milliseconds timeout;
    qint64 maxBytes;
    // Which redirects are followed: by default only those within the same origin.
    QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::SameOriginRedirectPolicy;
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The first value of a header, its name matched without regard to case; empty when absent.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name);

struct HttpReply {
    int status = 0; // the HTTP status code
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

// No HTTP reply: no connection, no answer in time, a body too large, a cancelled request.
// what() is the sentence shown to the user.
class HttpFailure : public std::runtime_error {
public:
    enum class Kind { timedOut, cannotConnect, hostNotFound, connectionLost, tooLarge, cancelled, other };

    HttpFailure(Kind kind, const QString &description)
        : std::runtime_error(description.toStdString()), kind_(kind)
    {
    }

    Kind kind() const { return kind_; }
    QString description() const { return QString::fromStdString(what()); }

private:
    Kind kind_;
};

// Sends the request with this method and body (none when empty) and answers every HTTP
// reply, whatever its status. Throws HttpFailure when no reply arrives in time, the body is
// larger than maxBytes, the connection fails or `cancel` is cancelled. The reply object is
// deleted later, never while its finished signal runs.
QCoro::Task<HttpReply> boundedRequest(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                      QByteArray method, QByteArray body, HttpLimits limits,
                                      CancelToken cancel = CancelToken::none());

} // namespace tw
