#include "receiver/BoundedGet.h"

#include "receiver/HttpThread.h"
#include "receiver/PlainHttpGet.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <QCoroFuture>

#include <atomic>
#include <chrono>
#include <optional>

namespace tw {
namespace {

// Redirects followed at most in one request.
constexpr int kMaxRedirects = 10;

// Both list the same kinds of failure in the same order.
static_assert(static_cast<int>(TransportError::Kind::other) == static_cast<int>(HttpFailure::Kind::other));

// A reply of the platform's HTTP client (used for https), bounded in time and size.
QCoro::Task<GetReply> platformGet(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                  GetLimits limits)
{
    try {
        HttpReply reply = co_await boundedRequest(std::move(session), std::move(request), "GET", {}, limits);
        co_return GetReply{reply.status, std::move(reply.body)};
    } catch (const HttpFailure &failure) {
        // The receiver's own error type, kind for kind.
        throw TransportError(static_cast<TransportError::Kind>(failure.kind()), failure.description());
    }
}

struct PlainReply {
    GetReply reply;
    std::optional<QByteArray> location;
};

// What a request on the HTTP thread hands back: its failure, or else its reply.
struct PlainOutcome {
    std::optional<TransportError> error;
    PlainReply plain;
};

// Set at the program's end: no plain request starts any more.
std::atomic<bool> &plainRequestsStopped()
{
    static std::atomic<bool> stopped{false};
    return stopped;
}

// One GET over plain HTTP on a connection of its own, made on the HTTP thread; this
// coroutine resumes on its own thread with the outcome.
QCoro::Task<PlainReply> plainGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                 std::chrono::milliseconds timeout, qint64 maxBytes)
{
    auto promise = std::make_shared<QPromise<PlainOutcome>>();
    QFuture<PlainOutcome> outcome = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        httpThreadContext(),
        [promise, url = std::move(url), headers = std::move(headers), timeout, maxBytes] {
            if (plainRequestsStopped().load()) {
                promise->finish(); // no result: stopped
                return;
            }
            auto *get = new PlainHttpGet(url, headers, timeout, maxBytes, httpThreadContext());
            QObject::connect(get, &PlainHttpGet::finished, get, [get, promise] {
                PlainOutcome done;
                if (get->error())
                    done.error = *get->error();
                else
                    done.plain = PlainReply{GetReply{get->reply().status(), get->reply().body()},
                                            get->reply().header("Location")};
                promise->addResult(std::move(done));
                promise->finish();
                // Deleted later, never here: this runs inside its finished signal.
                get->deleteLater();
            });
            get->start();
        },
        Qt::QueuedConnection);
    // A named future, alive across the suspension.
    co_await qCoro(outcome).waitForFinished();
    if (outcome.resultCount() == 0)
        throw TransportError::stopped();
    PlainOutcome done = outcome.result();
    if (done.error)
        throw *done.error;
    co_return std::move(done.plain);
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

void stopPlainRequests()
{
    // First, so that none starts after the sweep below.
    plainRequestsStopped().store(true);
    runOnHttpThread([](QObject *context) {
        for (PlainHttpGet *get : context->findChildren<PlainHttpGet *>(Qt::FindDirectChildrenOnly))
            get->stop();
    });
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
