/*
 * Shares slots between coroutines on one event loop. acquire() takes a free slot at once, or
 * queues a waiter and suspends; the waiter is resumed either by a release that hands it the slot
 * or by its timeout, and granted tells the two apart. The count and the queues sit in a shared
 * state that leases, timers and suspended calls hold too, so these can outlast the TaskSlots
 * object.
 */
#include "platform/TaskSlots.h"

#include <QTimer>

#include <algorithm>

namespace tw {

struct TaskSlots::WaitForTurn {
    std::shared_ptr<Waiter> waiter;
    bool await_ready() const noexcept { return waiter->resumed; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
    void await_resume() const noexcept {}
};

TaskSlots::Lease::~Lease()
{
    if (state_)
        state_->release();
}

TaskSlots::Lease &TaskSlots::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        // The slot held so far is given back first. The moved-from lease is left without a state,
        // so its destructor releases nothing.
        if (state_)
            state_->release();
        state_ = std::move(other.state_);
    }
    return *this;
}

TaskSlots::TaskSlots(int capacity, std::optional<Duration> patience) : state_(std::make_shared<State>())
{
    state_->capacity = std::max(1, capacity);
    state_->patience = patience;
}

int TaskSlots::inUse() const
{
    return state_->inUse;
}

int TaskSlots::waiting() const
{
    return int(state_->ahead.size() + state_->waiters.size());
}

QCoro::Task<std::optional<TaskSlots::Lease>> TaskSlots::acquire(Duration timeout, Place place)
{
    std::shared_ptr<State> state = state_;
    if (state->inUse < state->capacity && state->ahead.empty() && state->waiters.empty()) {
        ++state->inUse;
        co_return Lease(state);
    }
    auto waiter = std::make_shared<Waiter>();
    (place == Place::ahead ? state->ahead : state->waiters).push_back(waiter);
    // The timer holds the waiter weakly: once the call has ended there is nothing left to expire.
    QTimer::singleShot(timeout, Qt::PreciseTimer, [state, weak = std::weak_ptr<Waiter>(waiter)] {
        if (const auto w = weak.lock())
            state->expire(w);
    });
    co_await WaitForTurn{waiter};
    if (!waiter->granted)
        co_return std::nullopt;
    co_return Lease(state);
}

void TaskSlots::Waiter::resume()
{
    if (resumed)
        return;
    resumed = true;
    if (handle)
        handle.resume();
}

std::deque<std::shared_ptr<TaskSlots::Waiter>> &TaskSlots::State::nextQueue()
{
    if (ahead.empty())
        return waiters;
    if (waiters.empty() || !patience)
        return ahead;
    // With a patience of 5 s, at 6 s a waiter in order from 0 s goes before one ahead from 2 s;
    // had the one ahead come first, it would keep its turn.
    const Waiter &first = *waiters.front();
    const bool waitedLong = std::chrono::steady_clock::now() - first.arrived >= *patience;
    return waitedLong && first.arrived < ahead.front()->arrived ? waiters : ahead;
}

void TaskSlots::State::release()
{
    std::deque<std::shared_ptr<Waiter>> &queue = nextQueue();
    if (queue.empty()) {
        --inUse;
        return;
    }
    // The slot goes straight to the first waiter; it resumes from the event loop, not from
    // inside whatever dropped the lease.
    const std::shared_ptr<Waiter> next = queue.front();
    queue.pop_front();
    // inUse is left as it is during the handover, so a new acquire() cannot take the slot before
    // this waiter resumes.
    next->granted = true;
    QTimer::singleShot(0, [weak = std::weak_ptr<Waiter>(next)] {
        if (const auto w = weak.lock())
            w->resume();
    });
}

void TaskSlots::State::expire(const std::shared_ptr<Waiter> &waiter)
{
    // A timeout that fires between the grant and the queued resume must not take the slot away.
    if (waiter->granted)
        return;
    for (auto *queue : {&ahead, &waiters})
        queue->erase(std::remove(queue->begin(), queue->end(), waiter), queue->end());
    waiter->resume();
}

} // namespace tw
