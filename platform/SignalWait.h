#pragma once
// nextSignal: awaits the next emission of a Qt signal from a coroutine, with or without a bound.
//
//     if (!co_await nextSignal(&watcher, &QFutureWatcher<void>::finished, 3s))
//         ...; // the bound passed first
//
// The emission reaches the coroutine through a queued call, so the emitter is never re-entered
// by the code that runs after the wait. Such a call can already be queued when the wait ends
// another way (its bound passed, or its frame went): the call holds only a weak reference to
// the wait, and a wait that has ended is disarmed, so a late or repeated emission finds nothing
// to resume. QCoro 0.8's own signal awaiter resumes through a pointer to itself in that case.
// Main thread only (the thread of the sender and the waiting coroutine).

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace tw {

namespace detail {

class SignalWaitState {
public:
    SignalWaitState() = default;
    SignalWaitState(const SignalWaitState &) = delete;
    SignalWaitState &operator=(const SignalWaitState &) = delete;
    ~SignalWaitState()
    {
        disarm();
        // The timer may be the sender of the call that is ending this wait right now.
        if (timer_)
            timer_.release()->deleteLater();
    }

    void arm(std::coroutine_handle<> waiter) { waiter_ = waiter; }
    void setConnection(QMetaObject::Connection connection) { connection_ = std::move(connection); }
    void startTimer(const std::weak_ptr<SignalWaitState> &self, std::chrono::milliseconds bound)
    {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [self] {
            if (const auto state = self.lock())
                state->resume(false);
        });
        timer_->start(std::max(bound, std::chrono::milliseconds(0)));
    }

    // Ends the wait: resumes the coroutine once, and never again.
    void resume(bool emitted)
    {
        if (!waiter_)
            return;
        emitted_ = emitted;
        const std::coroutine_handle<> waiter = waiter_;
        disarm();
        waiter.resume();
    }
    // The frame goes or the wait ended: nothing may resume it from now on.
    void disarm()
    {
        QObject::disconnect(connection_);
        if (timer_)
            timer_->stop();
        waiter_ = {};
    }
    bool emitted() const { return emitted_; }

private:
    std::coroutine_handle<> waiter_;
    QMetaObject::Connection connection_;
    std::unique_ptr<QTimer> timer_;
    bool emitted_ = false;
};

} // namespace detail

template <typename Sender, typename Signal>
class SignalWait {
public:
    SignalWait(Sender *sender, Signal signal, std::optional<std::chrono::milliseconds> bound)
        : sender_(sender), signal_(signal), bound_(bound)
    {
    }
    // Moved only before it is awaited (QCoro takes awaitables by value); the wait's state is made
    // when the coroutine suspends.
    SignalWait(SignalWait &&) = default;
    SignalWait &operator=(SignalWait &&) = delete;
    ~SignalWait()
    {
        if (state_)
            state_->disarm();
    }

    // A sender that is already gone never emits: the wait ends at once, as not emitted.
    bool await_ready() const noexcept { return sender_.isNull(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        state_ = std::make_shared<detail::SignalWaitState>();
        state_->arm(waiter);
        const std::weak_ptr<detail::SignalWaitState> weak = state_;
        state_->setConnection(QObject::connect(
            sender_.data(), signal_, sender_.data(),
            [weak] {
                if (const auto state = weak.lock())
                    state->resume(true);
            },
            Qt::QueuedConnection));
        if (bound_)
            state_->startTimer(weak, *bound_);
    }
    // True when the signal came, false when the bound passed first.
    bool await_resume() const noexcept { return state_ && state_->emitted(); }

private:
    QPointer<Sender> sender_;
    Signal signal_;
    std::optional<std::chrono::milliseconds> bound_;
    std::shared_ptr<detail::SignalWaitState> state_;
};

template <typename Sender, typename Signal>
SignalWait<Sender, Signal> nextSignal(Sender *sender, Signal signal)
{
    return SignalWait<Sender, Signal>(sender, signal, std::nullopt);
}

template <typename Sender, typename Signal>
SignalWait<Sender, Signal> nextSignal(Sender *sender, Signal signal, std::chrono::milliseconds bound)
{
    return SignalWait<Sender, Signal>(sender, signal, bound);
}

} // namespace tw
