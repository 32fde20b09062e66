#include "receiver/BoundedGet.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace tw {
namespace {

struct GetState {
    bool timedOut = false;
    bool tooLarge = false;
};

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

} // namespace

QCoro::Task<GetReply> boundedGet(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                 GetLimits limits)
{
    if (!session)
        throw TransportError(TransportError::Kind::cancelled, QStringLiteral("cancelled"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, limits.redirects);
    // The deadline below bounds the whole request, so a no-progress time-out adds nothing; left
    // on, its coarse timer could end a request up to 5 % before the bound.
    request.setTransferTimeout(0);

    QNetworkReply *reply = session->get(request);
    auto state = std::make_shared<GetState>();
    // The timer and the size check are children of the reply and end with it.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(limits.timeout);
    const qint64 maxBytes = limits.maxBytes;
    auto checkSize = [reply, state, maxBytes](qint64 received) {
        const qint64 announced =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if ((received > maxBytes || announced > maxBytes) && !state->tooLarge) {
            state->tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [checkSize] { checkSize(0); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [checkSize](qint64 received, qint64) { checkSize(received); });

    co_await qCoro(reply).waitForFinished();
    // Deleted later, never here: the reply is still inside its finished signal.
    reply->deleteLater();
    deadline->stop();

    if (state->tooLarge)
        throw TransportError::tooLarge();
    if (state->timedOut)
        throw TransportError::timedOut();
    // Codes below 200 are failures of the connection itself (a body cut short included);
    // from 200 on they stand for an HTTP status, which the caller judges.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (error == QNetworkReply::NoError || error >= 200))
        co_return GetReply{status.toInt(), reply->readAll()};
    throw transportError(error, reply->errorString());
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
