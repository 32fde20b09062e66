#pragma once
// VolumeRateLimiter: at most `limit` volume changes per zone within a sliding window, with
// the time a refused caller has to wait. Thread-safe: each check runs whole under a lock.

#include "ReceiverAPI/APIValues.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tw {

class VolumeRateLimiter {
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // The default clock is the system's monotonic uptime in seconds.
    VolumeRateLimiter(int limit, double windowSeconds, Clock now = systemUptimeSeconds);

    // Nothing when count changes are allowed (and recorded); otherwise the seconds to wait,
    // at least 0.001, and nothing is recorded. count must be zero or more.
    std::optional<double> check(ReceiverAPI::Zone zone, int count);

    int limit() const { return limit_; }
    double window() const { return window_; }

    static double systemUptimeSeconds();

private:
    const int limit_;
    const double window_;
    const Clock now_;
    std::mutex mutex_;
    std::map<ReceiverAPI::Zone, std::vector<double>> history_;
};

} // namespace tw
