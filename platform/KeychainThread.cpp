/*
 * Runs blocking keychain work on a single pool thread while the caller waits in a coroutine. Each
 * operation shares a Call with its waiter: the waiter cancels through it, and the operation leaves
 * its exception there to be rethrown. The bound starts with the wait, so time spent queued behind
 * other operations counts too.
 */
#include "platform/KeychainThread.h"

#include "platform/Detached.h"
#include "platform/Logging.h"
#include "platform/SignalWait.h"
#include "platform/ThreadName.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tw::keychain {
namespace {

// One thread, so that operations keep their order; it stays while work comes.
QThreadPool &keychainPool()
{
    // Never deleted, so no static destructor waits at exit for an operation that is still running.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Shared by waiter and operation, because after a time-out the waiter is gone while the operation
// still uses both members.
struct Call {
    Cancellation cancellation;
    std::exception_ptr failure;
};

QFuture<void> launch(std::shared_ptr<Call> call, std::function<void()> fn)
{
    return QtConcurrent::run(&keychainPool(), [call = std::move(call), fn = std::move(fn)] {
        setCurrentThreadName("tw.keychain");
        const Cancellation::Scope scope(call->cancellation);
        try {
            fn();
        } catch (...) {
            // Stored before the future finishes, so the waiter may read it without a lock once the
            // future is done.
            call->failure = std::current_exception();
        }
    });
}

} // namespace

QCoro::Task<void> keychainRun(std::function<void()> fn, std::chrono::milliseconds bound)
{
    auto call = std::make_shared<Call>();
    const QFuture<void> future = launch(call, std::move(fn));
    QFutureWatcher<void> watcher;
    watcher.setFuture(future);
    if (!future.isFinished()) {
        const bool finished = co_await nextSignal(&watcher, &QFutureWatcher<void>::finished, bound);
        // The operation may finish just as the bound runs out; the second check then keeps its
        // result.
        if (!finished && !future.isFinished()) {
            call->cancellation.cancel();
            throw Failure(kTimedOutStatus, QStringLiteral("The Secret Service did not answer in time."));
        }
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

namespace {
QCoro::Task<void> postedRun(std::function<void()> fn)
{
    try {
        co_await keychainRun(std::move(fn));
    } catch (const std::exception &error) {
        qCWarning(lcTask, "A keychain operation failed: %s", error.what());
    }
}
} // namespace

void keychainPost(std::function<void()> fn)
{
    spawnDetached(postedRun(std::move(fn)), QStringLiteral("keychain operation"));
}

void keychainFinish(std::chrono::milliseconds bound)
{
    keychainPool().waitForDone(int(bound.count()));
}

} // namespace tw::keychain
