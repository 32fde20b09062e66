#pragma once
// ManualClock: a monotonic clock for tests that only moves when told to, with a sleep to match.
// By default a sleep moves the clock at once and returns (work that only sleeps runs to its end
// in one go). With autoAdvance off, sleeps wait until advance() brings the clock to their end,
// waking in time order and letting the event loop run between two wake-ups, so a test can play
// seconds of timers, retries and monitor passes in a moment.

#include "platform/Sleep.h"

#include <QCoreApplication>
#include <QObject>

#include <QCoroSignal>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace tw::test {

class SleepWaker : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void woken();
};

struct ManualClock {
    static constexpr std::chrono::steady_clock::time_point kStart{std::chrono::hours(1)};
    std::chrono::steady_clock::time_point now = kStart;
    bool autoAdvance = true;

    SteadyClock clock()
    {
        return [this] { return now; };
    }
    SleepFunction sleep()
    {
        return [this](Duration d, CancelToken token) { return sleepFor(this, d, std::move(token)); };
    }
    // Seconds since the clock was made.
    double seconds() const { return std::chrono::duration<double>(now - kStart).count(); }

    // Moves the clock by d, waking every sleep that ends on the way, in order.
    void advance(std::chrono::milliseconds d)
    {
        const auto end = now + d;
        QCoreApplication::processEvents();
        while (!sleepers_.empty() && sleepers_.begin()->first <= end) {
            auto first = sleepers_.begin();
            now = std::max(now, first->first);
            SleepWaker *waker = first->second;
            sleepers_.erase(first);
            Q_EMIT waker->woken();
            QCoreApplication::processEvents();
        }
        now = end;
        QCoreApplication::processEvents();
    }
    void advanceSeconds(double s) { advance(std::chrono::milliseconds(std::llround(s * 1000))); }
    std::size_t pendingSleeps() const { return sleepers_.size(); }

private:
    static QCoro::Task<bool> sleepFor(ManualClock *self, Duration d, CancelToken token)
    {
        if (token.isCancelled())
            co_return false;
        if (self->autoAdvance) {
            self->now += d;
            co_return !token.isCancelled();
        }
        auto waker = std::make_shared<SleepWaker>();
        // Wakers live as long as the clock: one may be woken from inside its own signal.
        self->wakers_.push_back(waker);
        SleepWaker *w = waker.get();
        self->sleepers_.emplace(self->now + d, w);
        // A cancel wakes the sleep at once (and takes it off the list).
        QObject::connect(token.notifier(), &CancelNotifier::cancelled, w, [self, w] {
            for (auto it = self->sleepers_.begin(); it != self->sleepers_.end(); ++it)
                if (it->second == w) {
                    self->sleepers_.erase(it);
                    Q_EMIT w->woken();
                    return;
                }
        });
        co_await qCoro(waker.get(), &SleepWaker::woken);
        co_return !token.isCancelled();
    }

    std::multimap<std::chrono::steady_clock::time_point, SleepWaker *> sleepers_;
    std::vector<std::shared_ptr<SleepWaker>> wakers_;
};

} // namespace tw::test
