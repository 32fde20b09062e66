#include "receiver/HttpThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <mutex>

namespace tw {
namespace {

struct HttpThread {
    QThread *thread = nullptr;
    QObject *context = nullptr;
};

std::mutex &httpThreadLock()
{
    static std::mutex lock;
    return lock;
}

HttpThread &httpThread()
{
    static HttpThread running;
    return running;
}

// At the application object's end: requests still open on the thread (the program ends them
// earlier, see stopPlainRequests) go on the thread itself, where their sockets and timers
// are; then the thread finishes its turn and goes.
void stopHttpThread()
{
    HttpThread stopping;
    {
        std::lock_guard guard(httpThreadLock());
        std::swap(stopping, httpThread());
    }
    if (!stopping.thread)
        return;
    QObject *context = stopping.context;
    QMetaObject::invokeMethod(
        context,
        [context] {
            const QObjectList open = context->children();
            qDeleteAll(open);
        },
        Qt::BlockingQueuedConnection);
    stopping.thread->quit();
    stopping.thread->wait();
    delete stopping.context;
    delete stopping.thread;
}

} // namespace

void runOnHttpThread(const std::function<void(QObject *context)> &work)
{
    QObject *context = nullptr;
    {
        std::lock_guard guard(httpThreadLock());
        context = httpThread().context;
    }
    // Stopped only from the application object's end, on this same (main) thread.
    if (!context)
        return;
    QMetaObject::invokeMethod(context, [context, &work] { work(context); }, Qt::BlockingQueuedConnection);
}

QObject *httpThreadContext()
{
    std::lock_guard guard(httpThreadLock());
    HttpThread &running = httpThread();
    if (!running.thread) {
        running.thread = new QThread;
        running.thread->setObjectName(QStringLiteral("tw.http")); // also the name tools show
        running.context = new QObject;
        running.context->moveToThread(running.thread);
        running.thread->start();
        qAddPostRoutine(stopHttpThread);
    }
    return running.context;
}

} // namespace tw
