#include "platform/Sleep.h"

#include <QCoroTimer>
#include <QTimer>

namespace tw {

QCoro::Task<bool> sleepFor(Duration duration, CancelToken token)
{
    if (token.isCancelled())
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early (200 ms of a 4 s wait); a sleep never ends before
    // its time.
    timer.setTimerType(Qt::PreciseTimer);
    // A cancel restarts the timer with no delay, which ends the wait below at once.
    QObject::connect(token.notifier(), &CancelNotifier::cancelled, &timer,
                     [&timer] { timer.start(0); });
    timer.start(std::max(Duration(0), duration));
    co_await timer;
    co_return !token.isCancelled();
}

SteadyClock systemSteadyClock()
{
    return [] { return std::chrono::steady_clock::now(); };
}

SleepFunction systemSleep()
{
    return [](Duration d, CancelToken t) { return sleepFor(d, std::move(t)); };
}

} // namespace tw
