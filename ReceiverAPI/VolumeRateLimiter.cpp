/*
 * Keeps a list of time stamps per zone, one per recorded change, and drops the expired ones at
 * each check before counting.
 */
#include "ReceiverAPI/VolumeRateLimiter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tw {
namespace {

constexpr double kSmallestWaitSeconds = 0.001;

} // namespace

VolumeRateLimiter::VolumeRateLimiter(int limit, double windowSeconds, Clock now)
    : limit_(limit)
    , window_(windowSeconds)
    , now_(std::move(now))
{
}

std::optional<double> VolumeRateLimiter::check(ReceiverAPI::Zone zone, int count)
{
    std::lock_guard lock(mutex_);
    const double t = now_();
    std::vector<double> kept;
    for (double stamp : history_[zone]) {
        if (window_ > t - stamp)
            kept.push_back(stamp);
    }
    const long long n = static_cast<long long>(kept.size()) + count;
    if (n > limit_) {
        // Stamps are appended in clock order, so the front is the oldest. With a window of 10, a
        // limit of 2, stamps 3 and 5 and a time of 9, one more change waits 10 - (9 - 3) = 4
        // seconds.
        const double oldest = kept.empty() ? t : kept.front();
        history_[zone] = std::move(kept);
        const double wait = window_ - (t - oldest);
        // std::max would hand a NaN first argument straight back.
        if (std::isnan(wait))
            return kSmallestWaitSeconds;
        return std::max(wait, kSmallestWaitSeconds);
    }
    kept.insert(kept.end(), static_cast<size_t>(std::max(count, 0)), t);
    history_[zone] = std::move(kept);
    return std::nullopt;
}

double VolumeRateLimiter::systemUptimeSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace tw
