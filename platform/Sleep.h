#pragma once
// Cancellable sleeps and the injectable clock and sleep functions that timed code takes.

#include "platform/CancelToken.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace tw {

using Duration = std::chrono::milliseconds;
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
// Sleeps for the duration; returns true when it slept the whole time, false when the token
// was cancelled (before or during the sleep).
using SleepFunction = std::function<QCoro::Task<bool>(Duration, CancelToken)>;

QCoro::Task<bool> sleepFor(Duration duration, CancelToken token = CancelToken::none());

SteadyClock systemSteadyClock();
SleepFunction systemSleep();

} // namespace tw
