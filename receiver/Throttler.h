#pragma once
// Latest-value throttler: the first value goes out at once, later values at most once per
// interval, and the last value offered is always sent (once) by a trailing send.

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace tw {

// What the gate decided for one offered value.
template <typename T>
struct ThrottleDecision {
    struct Send {
        T value;
        bool operator==(const Send &) const = default;
    };
    struct Schedule {
        double delaySeconds;
        bool operator==(const Schedule &) const = default;
    };
    struct Coalesce {
        bool operator==(const Coalesce &) const = default;
    };
    std::variant<Send, Schedule, Coalesce> kind;

    bool operator==(const ThrottleDecision &) const = default;
    bool isSend() const { return std::holds_alternative<Send>(kind); }
    bool isSchedule() const { return std::holds_alternative<Schedule>(kind); }
    bool isCoalesce() const { return std::holds_alternative<Coalesce>(kind); }
};

// The throttler's decision logic as a plain value, so it can be exercised without timers.
template <typename T>
struct ThrottleState {
    double interval = 0.0;
    std::optional<double> lastSentAt;
    std::optional<T> pending;

    explicit ThrottleState(double intervalSeconds) : interval(intervalSeconds) {}

    bool operator==(const ThrottleState &) const = default;

    // Kept out of line: inlined, GCC 12 warns of a maybe-uninitialized optional here.
    [[gnu::noinline]] ThrottleDecision<T> gate(T value, double now)
    {
        if (lastSentAt) {
            const double elapsed = now - *lastSentAt;
            // A comparison with a NaN is false, so an unreadable clock sends at once.
            if (interval > elapsed) {
                const bool hadPending = pending.has_value();
                pending = std::move(value);
                if (!hadPending)
                    return {typename ThrottleDecision<T>::Schedule{interval - elapsed}};
                return {typename ThrottleDecision<T>::Coalesce{}};
            }
        }
        lastSentAt = now;
        pending.reset();
        return {typename ThrottleDecision<T>::Send{std::move(value)}};
    }
};

// Seconds of a monotonic clock (time since boot on Linux).
inline double systemUptimeSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs `fire` once after the delay on the main thread. Tests inject their own.
using ThrottleScheduler = std::function<void(double delaySeconds, std::function<void()> fire)>;

inline ThrottleScheduler mainThreadThrottleScheduler()
{
    return [](double delaySeconds, std::function<void()> fire) {
        // Rounded up to whole milliseconds so a trailing send never comes before its interval.
        const double ms = std::isfinite(delaySeconds) ? std::ceil(delaySeconds * 1000.0) : 0.0;
        const int delayMs = static_cast<int>(std::clamp(ms, 0.0, 3'600'000.0));
        QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(fire));
    };
}

// One stream of values from a control (main thread only). Dropping the throttler drops a
// pending value: the scheduled trailing send then finds nothing.
template <typename T>
class Throttler {
public:
    using SendAction = std::function<void(const T &)>;
    using Clock = std::function<double()>;

    Throttler(double intervalSeconds, SendAction send, Clock clock = systemUptimeSeconds,
              ThrottleScheduler scheduler = mainThreadThrottleScheduler())
        : core_(std::make_shared<Core>(intervalSeconds, std::move(send), std::move(clock))),
          scheduler_(std::move(scheduler))
    {
    }

    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    // Offers one value; may call the send action before returning.
    void submit(T value)
    {
        const double now = core_->clock();
        auto decision = core_->state.gate(std::move(value), now);
        if (auto *send = std::get_if<typename ThrottleDecision<T>::Send>(&decision.kind)) {
            core_->send(send->value);
        } else if (auto *schedule =
                       std::get_if<typename ThrottleDecision<T>::Schedule>(&decision.kind)) {
            std::weak_ptr<Core> weak = core_;
            scheduler_(schedule->delaySeconds, [weak] { flushPending(weak); });
        }
    }

    const ThrottleState<T> &state() const { return core_->state; }

private:
    struct Core {
        Core(double interval, SendAction s, Clock c)
            : state(interval), send(std::move(s)), clock(std::move(c))
        {
        }
        ThrottleState<T> state;
        SendAction send;
        Clock clock;
    };

    // The trailing send: the pending value goes out and starts a new interval.
    static void flushPending(const std::weak_ptr<Core> &weak)
    {
        auto core = weak.lock();
        if (!core)
            return;
        const double now = core->clock();
        if (!core->state.pending)
            return;
        T value = std::move(*core->state.pending);
        core->state.pending.reset();
        core->state.lastSentAt = now;
        core->send(value);
    }

    std::shared_ptr<Core> core_;
    ThrottleScheduler scheduler_;
};

} // namespace tw
