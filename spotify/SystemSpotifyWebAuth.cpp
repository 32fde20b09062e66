/*
 * Turns a sign-in in the browser into the result of a coroutine. authenticate registers a waiting
 * record, opens the page and suspends on the record's outcome, which the redirect link, the timer
 * or the cancel token then settles. The record in waiting_ is the shared state: it decides whether
 * a link is taken and whether a late report from the browser still matters.
 */
#include "spotify/SystemSpotifyWebAuth.h"

#include "platform/DesktopApps.h"
#include "platform/StandardPaths.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyLogging.h"

#include <QPointer>

namespace tw {

SystemSpotifyWebAuth::SystemSpotifyWebAuth(Opener opener, std::chrono::milliseconds responseTimeout,
                                           QObject *parent)
    : QObject(parent), opener_(std::move(opener)), responseTimeout_(responseTimeout)
{
}

SystemSpotifyWebAuth::~SystemSpotifyWebAuth()
{
    if (waiting_)
        end(waiting_, std::make_exception_ptr(SpotifyError::signInCancelled()));
}

SystemSpotifyWebAuth::Opener SystemSpotifyWebAuth::defaultOpener()
{
    return [](const QUrl &url, std::function<void()> failedLater) {
        // Without xdg-open the false result makes authenticate fail at once. A failure found after
        // the start goes through failedLater instead, and the sign-in keeps waiting.
        if (findProgram(QStringLiteral("xdg-open")).isEmpty())
            return false;
        openUrlWithDesktop(url, [failedLater = std::move(failedLater)](bool opened) {
            if (!opened)
                failedLater();
        });
        return true;
    };
}

void SystemSpotifyWebAuth::end(const std::shared_ptr<Waiting> &waiting, std::exception_ptr error)
{
    waiting->timer.stop();
    if (waiting_ == waiting)
        waiting_.reset();
    waiting->outcome.fail(std::move(error));
}

QCoro::Task<QUrl> SystemSpotifyWebAuth::authenticate(QUrl url, QString callbackScheme, CancelToken cancel)
{
    if (waiting_)
        end(waiting_, std::make_exception_ptr(SpotifyError::signInCancelled()));
    if (cancel.isCancelled())
        throw SpotifyError::signInCancelled();
    if (ownHandler_) {
        QPointer<SystemSpotifyWebAuth> self(this);
        co_await ensureUrlSchemeHandler(*ownHandler_);
        // This object may have been destroyed during the wait, so self is tested before any member
        // is used again.
        if (!self || cancel.isCancelled())
            throw SpotifyError::signInCancelled();
        // One sign-in waits at a time: one that began meanwhile ends here, as at the start.
        if (waiting_)
            end(waiting_, std::make_exception_ptr(SpotifyError::signInCancelled()));
    }
    auto waiting = std::make_shared<Waiting>();
    waiting->scheme = callbackScheme;
    // Set before the page opens, so that a failure reported during the opener call already finds
    // its sign-in.
    waiting_ = waiting;
    // The handlers hold the record weakly. The record owns the timer, so a strong pointer in the
    // timer's handler would keep both alive for good.
    std::weak_ptr<Waiting> weak = waiting;
    QPointer<SystemSpotifyWebAuth> self(this);
    const bool started = opener_(url, [self, weak, url] {
        // Only for the sign-in that opened this page, while it still waits.
        if (!self || !weak.lock() || self->waiting_ != weak.lock())
            return;
        qCWarning(lcSpotify, "The browser did not open the Spotify sign-in page; the settings offer its address.");
        Q_EMIT self->browserDidNotOpen(url);
    });
    if (!started) {
        if (waiting_ == waiting)
            waiting_.reset();
        throw SpotifyError::signInFailed(QStringLiteral("could not open the sign-in window"));
    }
    waiting->timer.setSingleShot(true);
    connect(&waiting->timer, &QTimer::timeout, this, [this, weak] {
        if (auto w = weak.lock())
            end(w, std::make_exception_ptr(SpotifyError::signInFailed(QStringLiteral("no response"))));
    });
    // Started once the opener has returned, so time spent in that call does not count towards the
    // time-out.
    waiting->timer.start(responseTimeout_);
    connect(cancel.notifier(), &CancelNotifier::cancelled, this, [this, weak] {
        if (auto w = weak.lock())
            end(w, std::make_exception_ptr(SpotifyError::signInCancelled()));
    });
    qCInfo(lcSpotify, "Waiting for the browser to finish the Spotify sign-in.");
    // The local pointer keeps the record and its outcome alive until the coroutine resumes, even
    // after waiting_ has been cleared.
    co_return co_await waiting->outcome.wait();
}

QString SystemSpotifyWebAuth::linkRefusal(const QUrl &link) const
{
    const QUrl redirect(QString::fromLatin1(kSpotifyRedirectURI));
    const bool callbackForm = link.scheme() == redirect.scheme() && link.host() == redirect.host()
        && (link.path().isEmpty() || link.path() == QLatin1String("/"));
    if (!callbackForm)
        return QStringLiteral("it is not the callback of a Spotify sign-in");
    if (!waiting_ || link.scheme() != waiting_->scheme)
        return QStringLiteral("no Spotify sign-in is waiting for it");
    return {};
}

bool SystemSpotifyWebAuth::deliver(const QUrl &link)
{
    if (const QString refusal = linkRefusal(link); !refusal.isEmpty()) {
        // The query may hold a sign-in code: it is never logged.
        qCWarning(lcSpotify, "Ignored a %s: link (%s): %s", qUtf8Printable(link.scheme()),
                  qUtf8Printable(link.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)),
                  qUtf8Printable(refusal));
        return false;
    }
    // The empty refusal shows that waiting_ is set. Moving it out clears the member before the
    // result is given, so a second delivery of the same link is refused and code resumed by
    // succeed sees no sign-in waiting.
    const std::shared_ptr<Waiting> waiting = std::move(waiting_);
    waiting->timer.stop();
    qCInfo(lcSpotify, "The browser handed back the Spotify sign-in.");
    waiting->outcome.succeed(link);
    return true;
}

} // namespace tw
