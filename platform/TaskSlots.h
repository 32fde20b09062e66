#pragma once
// TaskSlots: a fixed number of slots that tasks take turns at, so no more than that many of
// them run a piece of work at once. A task waits for a slot with a bound and holds it through a
// lease. Waiters that ask to go ahead are served before all others; within each of the two
// kinds it is first come first served. With a patience set, a waiter in order that has waited
// that long is served before those that asked to go ahead after it came, so that it is never
// starved by them. One thread only (the one whose event loop runs the tasks).

#include "platform/Sleep.h"

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace tw {

class TaskSlots {
    struct State;

public:
    // A taken slot; dropping the lease gives it to the next waiting task.
    class Lease {
    public:
        Lease(Lease &&other) noexcept : state_(std::move(other.state_)) {}
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();

    private:
        friend class TaskSlots;
        explicit Lease(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    // Where a waiter joins the queue: behind everyone, or ahead of every waiter in order.
    enum class Place { inOrder, ahead };

    // patience: how long a waiter in order may be passed by later ones that go ahead; absent:
    // without end.
    explicit TaskSlots(int capacity, std::optional<Duration> patience = std::nullopt);

    // A slot, or absent when none came free within the timeout.
    QCoro::Task<std::optional<Lease>> acquire(Duration timeout, Place place = Place::inOrder);

    int inUse() const;
    int waiting() const;

private:
    struct Waiter {
        std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
        std::coroutine_handle<> handle;
        bool granted = false;
        bool resumed = false;
        void resume();
    };
    struct WaitForTurn;
    struct State {
        int capacity = 1;
        int inUse = 0;
        std::optional<Duration> patience;
        std::deque<std::shared_ptr<Waiter>> ahead;   // served first
        std::deque<std::shared_ptr<Waiter>> waiters; // then these
        void release();
        // The queue whose first waiter is served next.
        std::deque<std::shared_ptr<Waiter>> &nextQueue();
        void expire(const std::shared_ptr<Waiter> &waiter);
    };

    std::shared_ptr<State> state_;
};

} // namespace tw
