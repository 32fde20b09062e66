#pragma once
// runOn: `co_await tw::runOn(object)` resumes the coroutine on the thread of object's event
// loop. The API thread reaches the main thread's stores only this way, and returns the
// same way to its own thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <coroutine>

namespace tw {

class RunOnAwaitable {
public:
    explicit RunOnAwaitable(QObject *context) : context_(context) {}

    bool await_ready() const noexcept
    {
        return context_ && context_->thread() == QThread::currentThread();
    }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // If the context is already gone the coroutine is never resumed; its frame is
        // leaked rather than resumed on a dead thread.
        QMetaObject::invokeMethod(context_, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}

private:
    QObject *context_;
};

inline RunOnAwaitable runOn(QObject *context)
{
    return RunOnAwaitable(context);
}

// Resume on the main (GUI) thread.
inline RunOnAwaitable runOnMain()
{
    return RunOnAwaitable(QCoreApplication::instance());
}

} // namespace tw
