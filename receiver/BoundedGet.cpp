#include "receiver/BoundedGet.h"

#include "receiver/PlainHttpGet.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroSignal>

#include <chrono>
#include <memory>
#include <optional>

namespace tw {
namespace {

struct GetState {
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
};

// Redirects followed at most in one request.
constexpr int kMaxRedirects = 10;
// How far the platform's client reads ahead of the body taken so far.
constexpr qint64 kPlatformReadBytes = 64 * 1024;

TransportError transportError(QNetworkReply::NetworkError error, const QString &text)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return TransportError::timedOut();
    case QNetworkReply::ConnectionRefusedError:
        return {TransportError::Kind::cannotConnect, QStringLiteral("Could not connect to the server.")};
    case QNetworkReply::HostNotFoundError:
        return {TransportError::Kind::hostNotFound,
                QStringLiteral("A server with the specified hostname could not be found.")};
    case QNetworkReply::RemoteHostClosedError:
        return {TransportError::Kind::connectionLost,
                QStringLiteral("The network connection was lost.")};
    case QNetworkReply::OperationCanceledError:
        return {TransportError::Kind::cancelled, QStringLiteral("cancelled")};
    default:
        return {TransportError::Kind::other, text};
    }
}


// A reply of the platform's HTTP client (used for https), read as it arrives: the reply
// buffers no more than one read ahead, and the body stops at its cap whatever the framing.
QCoro::Task<GetReply> platformGet(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                  GetLimits limits)
{
    if (!session)
        throw TransportError(TransportError::Kind::cancelled, QStringLiteral("cancelled"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, limits.redirects);
    // The deadline below bounds the whole request, so a no-progress time-out adds nothing; left
    // on, its coarse timer could end a request up to 5 % before the bound.
    request.setTransferTimeout(0);

    QNetworkReply *reply = session->get(request);
    reply->setReadBufferSize(kPlatformReadBytes);
    auto state = std::make_shared<GetState>();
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

    co_await qCoro(reply).waitForFinished();
    // Deleted later, never here: the reply is still inside its finished signal.
    reply->deleteLater();
    deadline->stop();
    take();

    if (state->tooLarge)
        throw TransportError::tooLarge();
    if (state->timedOut)
        throw TransportError::timedOut();
    // Codes below 200 are failures of the connection itself (a body cut short included);
    // from 200 on they stand for an HTTP status, which the caller judges.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (error == QNetworkReply::NoError || error >= 200))
        co_return GetReply{status.toInt(), std::move(state->body)};
    throw transportError(error, reply->errorString());
}

struct PlainReply {
    GetReply reply;
    std::optional<QByteArray> location;
};

// One GET over plain HTTP on a connection of its own.
QCoro::Task<PlainReply> plainGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                 std::chrono::milliseconds timeout, qint64 maxBytes)
{
    auto *get = new PlainHttpGet(std::move(url), std::move(headers), timeout, maxBytes);
    get->start();
    co_await qCoro(get, &PlainHttpGet::finished);
    // Deleted later, never here: this runs inside its finished signal.
    get->deleteLater();
    if (get->error())
        throw *get->error();
    co_return PlainReply{GetReply{get->reply().status(), get->reply().body()}, get->reply().header("Location")};
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(80) == b.port(80);
}

bool redirectAllowed(const QUrl &from, const QUrl &to, QNetworkRequest::RedirectPolicy policy)
{
    if (to.scheme() != QLatin1String("http") && to.scheme() != QLatin1String("https"))
        return false;
    switch (policy) {
    case QNetworkRequest::NoLessSafeRedirectPolicy:
        return !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
    case QNetworkRequest::ManualRedirectPolicy:
        return false;
    case QNetworkRequest::SameOriginRedirectPolicy:
    case QNetworkRequest::UserVerifiedRedirectPolicy:
        return sameOrigin(from, to);
    }
    return false;
}

} // namespace

QCoro::Task<GetReply> boundedGet(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                 GetLimits limits)
{
    // Plain HTTP (every receiver, its art and descriptions) goes through a client of our
    // own, which bounds a reply's head and body as they arrive and shares nothing between
    // requests; only https, which receivers do not serve, goes through the platform's.
    const auto until = std::chrono::steady_clock::now() + limits.timeout;
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray &name : request.rawHeaderList())
        headers.append({name, request.rawHeader(name)});
    QUrl url = request.url();
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw TransportError::timedOut();
        if (url.scheme() != QLatin1String("http")) {
            request.setUrl(url);
            co_return co_await platformGet(session, request, GetLimits{left, limits.maxBytes, limits.redirects});
        }
        PlainReply plain = co_await plainGet(url, headers, left, limits.maxBytes);
        if (!isRedirect(plain.reply.status) || !plain.location
            || limits.redirects == QNetworkRequest::ManualRedirectPolicy)
            co_return std::move(plain.reply);
        const QUrl next = url.resolved(QUrl::fromEncoded(*plain.location));
        if (!next.isValid() || !redirectAllowed(url, next, limits.redirects))
            throw TransportError(TransportError::Kind::other, QStringLiteral("Redirect refused: ") + next.toString());
        if (redirects >= kMaxRedirects)
            throw TransportError(TransportError::Kind::other, QStringLiteral("Too many redirects."));
        url = next;
    }
}

QNetworkAccessManager *sharedReceiverSession()
{
    static QPointer<QNetworkAccessManager> session;
    if (!session) {
        session = new QNetworkAccessManager(QCoreApplication::instance());
        session->setProxy(QNetworkProxy::NoProxy);
    }
    return session;
}

} // namespace tw
