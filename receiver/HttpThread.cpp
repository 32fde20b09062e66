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

// At the application object's end: the thread finishes its turn and goes; requests still
// open on it go with it.
void stopHttpThread()
{
    HttpThread stopping;
    {
        std::lock_guard guard(httpThreadLock());
        std::swap(stopping, httpThread());
    }
    if (!stopping.thread)
        return;
    stopping.thread->quit();
    stopping.thread->wait();
    delete stopping.context;
    delete stopping.thread;
}

} // namespace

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
