#pragma once
// SharedOutcome: the result of one piece of work that any number of coroutines can wait for.
// The worker settles it once (a value or an error); every waiter, earlier or later, gets that
// value or has that error rethrown. Waiting keeps the shared state alive. Main thread only.

#include "platform/SignalWait.h"

#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace tw {

class OutcomeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void settled();
};

template <typename T>
class SharedOutcome {
public:
    SharedOutcome() : state_(std::make_shared<State>()) {}

    bool isSettled() const { return state_->settled; }
    // Whether both stand for the same piece of work.
    bool isSameAs(const SharedOutcome &other) const { return state_ == other.state_; }

    // The first settle wins; later ones are ignored.
    void succeed(T value)
    {
        if (state_->settled)
            return;
        state_->value.emplace(std::move(value));
        settle();
    }
    void fail(std::exception_ptr error)
    {
        if (state_->settled)
            return;
        state_->error = std::move(error);
        settle();
    }

    // Settles this one as other settles: at once when it has, else when it does. (Work dropped
    // unsettled leaves this one unsettled too.)
    void follow(const SharedOutcome &other)
    {
        if (other.state_->settled) {
            settleAs(*other.state_);
            return;
        }
        // The connection lives with the other's state; it keeps only this one alive.
        SharedOutcome mine = *this;
        const State *theirs = other.state_.get();
        QObject::connect(&other.state_->notifier, &OutcomeNotifier::settled, &other.state_->notifier,
                         [mine, theirs]() mutable { mine.settleAs(*theirs); });
    }

    // Waits until settled, then gives the value or rethrows the error.
    QCoro::Task<T> wait() const { return waitOn(state_); }
    // The same with a bound: absent when it was not settled within it.
    QCoro::Task<std::optional<T>> waitFor(std::chrono::milliseconds bound) const { return waitOn(state_, bound); }

private:
    struct State {
        bool settled = false;
        std::optional<T> value;
        std::exception_ptr error;
        OutcomeNotifier notifier;
    };

    void settleAs(const State &other)
    {
        if (other.error)
            fail(other.error);
        else
            succeed(*other.value);
    }

    void settle()
    {
        // Kept alive here: a waiter resumed by the signal may drop the last other reference.
        const std::shared_ptr<State> keep = state_;
        keep->settled = true;
        Q_EMIT keep->notifier.settled();
    }

    static QCoro::Task<T> waitOn(std::shared_ptr<State> state)
    {
        while (!state->settled)
            co_await nextSignal(&state->notifier, &OutcomeNotifier::settled);
        if (state->error)
            std::rethrow_exception(state->error);
        // A const reference: QCoro 0.8 moves from a non-const lvalue given to co_return, which
        // would empty the value for every later waiter.
        const T &value = *state->value;
        co_return value;
    }

    static QCoro::Task<std::optional<T>> waitOn(std::shared_ptr<State> state, std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!state->settled) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                co_return std::nullopt;
            co_await nextSignal(&state->notifier, &OutcomeNotifier::settled, left);
        }
        if (state->error)
            std::rethrow_exception(state->error);
        const std::optional<T> value = *state->value;
        co_return value;
    }

    std::shared_ptr<State> state_;
};

} // namespace tw
