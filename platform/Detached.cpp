#include "platform/Detached.h"

#include "platform/Logging.h"

#include <exception>
#include <mutex>

namespace tw {
namespace {

std::mutex handlerMutex;
DetachedErrorHandler handler;

void report(const QString &what, const QString &error)
{
    qCWarning(lcTask).noquote() << "detached task" << what << "failed:" << error;
    DetachedErrorHandler h;
    {
        std::lock_guard lock(handlerMutex);
        h = handler;
    }
    if (h)
        h(what, error);
}

QCoro::Task<void> guarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        report(what, QString::fromUtf8(e.what()));
    } catch (...) {
        report(what, QStringLiteral("unknown exception"));
    }
}

} // namespace

void spawnDetached(QCoro::Task<void> task, QString what)
{
    // The returned task is dropped unfinished; QCoro then frees its frame when it completes.
    auto running = guarded(std::move(task), std::move(what));
    (void)running;
}

DetachedErrorHandler setDetachedErrorHandler(DetachedErrorHandler h)
{
    std::lock_guard lock(handlerMutex);
    return std::exchange(handler, std::move(h));
}

} // namespace tw
