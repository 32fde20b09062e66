#pragma once
// The Spotify code's only means of waiting: an async sleep of a number of seconds that ends
// early, without an error, when its token is cancelled.
#include "platform/CancelToken.h"

#include <QCoroTask>

#include <functional>

namespace tw {

using SpotifySleepFunction = std::function<QCoro::Task<void>(double seconds, CancelToken token)>;

// The standard sleep: a timer on the calling thread's event loop; a cancelled token wakes it.
QCoro::Task<void> spotifyTaskSleep(double seconds, CancelToken token);

} // namespace tw
