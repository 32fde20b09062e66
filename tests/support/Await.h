#pragma once
// Helpers that drive coroutines and event loops from a test's body.

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace tw::test {

// Runs the event loop until the task finishes and returns its result (rethrows its error).
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Processes events until pred() holds or the timeout passes; returns pred().
inline bool waitUntil(const std::function<bool()> &pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < timeout.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

} // namespace tw::test
