#pragma once
// Helpers that drive coroutines and event loops from a test's body.

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <functional>

namespace tw::test {

namespace detail {
// QCoro's waitFor never leaves its event loop when the task throws, so the error is caught
// inside a coroutine of our own and rethrown once the loop has ended.
template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> capture(QCoro::Task<T> task)
{
    try {
        co_return std::make_pair(std::optional<T>(co_await std::move(task)), std::exception_ptr());
    } catch (...) {
        co_return std::make_pair(std::optional<T>(), std::current_exception());
    }
}

// QCoro keeps a task's own error in a variant beside its result, so a bare exception_ptr
// result needs a wrapper.
struct CapturedError {
    std::exception_ptr error;
};

inline QCoro::Task<CapturedError> captureVoid(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return CapturedError{std::current_exception()};
    }
    co_return CapturedError{};
}
} // namespace detail

// Runs the event loop until the task finishes and returns its result (rethrows its error).
template <typename T>
T await(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        if (auto captured = QCoro::waitFor(detail::captureVoid(std::move(task))); captured.error)
            std::rethrow_exception(captured.error);
    } else {
        auto [value, error] = QCoro::waitFor(detail::capture<T>(std::move(task)));
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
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
