#include "platform/BoundedRequest.h"

#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace tw {
namespace {

struct RequestState {
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
};

// How far the platform's client reads ahead of the body taken so far.
constexpr qint64 kReadAheadBytes = 64 * 1024;

HttpFailure failure(QNetworkReply::NetworkError error, const QString &text)
{
    using Kind = HttpFailure::Kind;
    switch (error) {
    case QNetworkReply::TimeoutError:
        return {Kind::timedOut, QStringLiteral("The request timed out.")};
    case QNetworkReply::ConnectionRefusedError:
        return {Kind::cannotConnect, QStringLiteral("Could not connect to the server.")};
    case QNetworkReply::HostNotFoundError:
        return {Kind::hostNotFound, QStringLiteral("A server with the specified hostname could not be found.")};
    case QNetworkReply::RemoteHostClosedError:
        return {Kind::connectionLost, QStringLiteral("The network connection was lost.")};
    case QNetworkReply::OperationCanceledError:
        return {Kind::cancelled, QStringLiteral("cancelled")};
    default:
        return {Kind::other, text};
    }
}

// Whether the body taken falls short of the length the server announced. A reply the client
// unpacked (Content-Encoding) announces the packed length, and some replies carry no body
// whatever their headers say.
bool bodyCutShort(const QNetworkReply &reply, const QByteArray &method, int status, qint64 taken)
{
    if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200))
        return false;
    if (reply.hasRawHeader("Content-Encoding"))
        return false;
    bool known = false;
    const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && taken < announced;
}

} // namespace

QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QCoro::Task<HttpReply> boundedRequest(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                      QByteArray method, QByteArray body, HttpLimits limits,
                                      CancelToken cancel)
{
    if (!session || cancel.isCancelled())
        throw HttpFailure(HttpFailure::Kind::cancelled, QStringLiteral("cancelled"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, limits.redirects);
    // The deadline below bounds the whole request, so a no-progress time-out adds nothing; left
    // on, its coarse timer could end a request up to 5 % before the bound.
    request.setTransferTimeout(0);

    QNetworkReply *reply = method == "GET" && body.isEmpty() ? session->get(request)
                                                             : session->sendCustomRequest(request, method, body);
    // Read as it arrives: the reply buffers no more than one read ahead, and the body stops at
    // its cap whatever the framing.
    reply->setReadBufferSize(kReadAheadBytes);
    auto state = std::make_shared<RequestState>();
    // The timer and the handlers are children of the reply and end with it.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(limits.timeout);
    const qint64 maxBytes = limits.maxBytes;
    auto take = [reply, state, maxBytes] {
        if (state->tooLarge)
            return;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        state->body += reply->readAll();
        if (state->body.size() > maxBytes || announced > maxBytes) {
            state->tooLarge = true;
            state->body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    cancel.bind(reply);

    co_await qCoro(reply).waitForFinished();
    // Deleted later, never here: the reply is still inside its finished signal.
    reply->deleteLater();
    deadline->stop();
    take();

    if (state->tooLarge)
        throw HttpFailure(HttpFailure::Kind::tooLarge, QStringLiteral("The reply was larger than allowed."));
    if (state->timedOut)
        throw failure(QNetworkReply::TimeoutError, {});
    // Codes below 200 are failures of the connection itself (a body cut short included);
    // from 200 on they stand for an HTTP status, which the caller judges.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (error == QNetworkReply::NoError || error >= 200)) {
        // When the server closes the connection in the same read as the last bytes it sent, the
        // platform's client can end the reply without an error however much of the announced
        // body is missing. A body shorter than its length is a lost connection, never a reply.
        if (bodyCutShort(*reply, method, status.toInt(), state->body.size()))
            throw failure(QNetworkReply::RemoteHostClosedError, {});
        co_return HttpReply{status.toInt(), reply->rawHeaderPairs(), std::move(state->body)};
    }
    throw failure(error, reply->errorString());
}

} // namespace tw
