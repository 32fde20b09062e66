#pragma once
// failureOf / outcomeOf: wait for a task and hand back what it threw instead of throwing it,
// in place of a try/catch around the co_await:
//     const std::exception_ptr failure = co_await failureOf(connect());
//     Outcome<Features> features = co_await outcomeOf(transport->fetch<Features>(command));
// Only the task's own failure is caught: whatever runs to produce the task (its arguments,
// a plain function that returns it) throws as usual.

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace tw {

// A finished task's failure; empty when it succeeded. (QCoro keeps a task's own exception
// beside its result, so a bare exception_ptr cannot be a task's result.)
struct Failure {
    std::exception_ptr error;

    explicit operator bool() const { return bool(error); }
    operator std::exception_ptr() const { return error; }
};

// A finished task's result, or its failure.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Any result of the task is dropped.
template <typename T>
QCoro::Task<Failure> failureOf(QCoro::Task<T> task)
{
    Failure result;
    try {
        co_await std::move(task);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task)
{
    Outcome<T> result;
    try {
        result.value.emplace(co_await std::move(task));
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}

} // namespace tw
