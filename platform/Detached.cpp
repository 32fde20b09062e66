#include "platform/Detached.h"

#include "platform/Logging.h"

#include <atomic>
#include <exception>
#include <mutex>

namespace tw {
namespace {

std::mutex handlerMutex;
DetachedErrorHandler handler;
std::atomic<int> unfinished{0};

// Counts a detached task from its start to its end, whichever way it ends.
struct UnfinishedCount {
    UnfinishedCount() { unfinished.fetch_add(1, std::memory_order_relaxed); }
    ~UnfinishedCount() { unfinished.fetch_sub(1, std::memory_order_relaxed); }
    UnfinishedCount(const UnfinishedCount &) = delete;
    UnfinishedCount &operator=(const UnfinishedCount &) = delete;
};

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
    const UnfinishedCount counted;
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

int unfinishedDetachedTasks()
{
    return unfinished.load(std::memory_order_relaxed);
}

DetachedErrorHandler setDetachedErrorHandler(DetachedErrorHandler h)
{
    std::lock_guard lock(handlerMutex);
    return std::exchange(handler, std::move(h));
}

} // namespace tw
