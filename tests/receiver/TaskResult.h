#pragma once
// Runs a task to its end in the event loop and hands back its value or what it threw. (A task
// that throws never ends QCoro::waitFor, so tests of failures go through here.)

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace tw::test {

template <typename T>
struct TaskResult {
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct TaskResult<void> {
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<TaskResult<T>> captured(QCoro::Task<T> task)
{
    TaskResult<T> result;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            result.value = co_await std::move(task);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

template <typename T>
TaskResult<T> runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(captured(std::move(task)));
}

// The value of a task that must succeed; rethrows what it threw.
template <typename T>
T valueOf(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task));
    if (result.error)
        std::rethrow_exception(result.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result.value);
}

// What a task threw (null when it succeeded).
template <typename T>
std::exception_ptr errorOf(QCoro::Task<T> task)
{
    return runTask(std::move(task)).error;
}

} // namespace tw::test
