#pragma once
// The thread on which plain HTTP requests to receivers connect, send and read ("tw.http"), so
// that a window busy painting (as at start-up) never holds a request back; each reply is
// handed to the thread that asked for it. Started with the first request and stopped when
// the application object goes.

#include <functional>

class QObject;

namespace tw {

// An object that lives on that thread: work posted to it (QMetaObject::invokeMethod) runs
// there. Requests that live on the thread are its children.
QObject *httpThreadContext();

// Runs `work` on that thread with its context and waits for it to end; nothing when the
// thread is not running.
void runOnHttpThread(const std::function<void(QObject *context)> &work);

} // namespace tw
