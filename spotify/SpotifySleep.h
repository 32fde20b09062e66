#pragma once
// The Spotify store's only means of waiting: an async sleep of a number of seconds.
#include <QCoroTask>

#include <functional>

namespace tw {

using SpotifySleepFunction = std::function<QCoro::Task<void>(double seconds)>;

// The standard sleep: a timer on the main thread's event loop.
QCoro::Task<void> spotifyTaskSleep(double seconds);

} // namespace tw
