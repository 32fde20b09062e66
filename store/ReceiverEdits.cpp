/*
 * Keeps the user's changes until the receiver catches up: values that lapse by age, one throttler
 * per control, and the zones with a switch under way.
 */
#include "store/ReceiverEdits.h"

namespace tw {

ReceiverEdits::ReceiverEdits(SendAction send, std::function<double()> throttleClock, ThrottleScheduler scheduler)
    : send_(std::move(send)), throttleClock_(std::move(throttleClock)), throttleScheduler_(std::move(scheduler))
{
}

std::optional<double> ReceiverEdits::value(EditKey key, TimePoint now) const
{
    const auto it = edits_.find(key);
    if (it == edits_.end())
        return std::nullopt;
    // An edit still counts 1499 ms after it was recorded; at 1500 ms it no longer does.
    if (now - it->second.at < kEditLifetime)
        return it->second.value;
    return std::nullopt;
}

void ReceiverEdits::offer(EditKey key, ThrottledValue value)
{
    auto &throttler = throttlers_[key];
    // A new key starts with a null pointer; the throttler made for it is then kept, since its
    // interval spans several offers.
    if (!throttler)
        throttler = std::make_unique<Throttler<ThrottledValue>>(kThrottleIntervalSeconds, send_, throttleClock_,
                                                                throttleScheduler_);
    throttler->submit(std::move(value));
}

void ReceiverEdits::setPending(Switch which, Zone zone, bool pending)
{
    QSet<Zone> &zones = which == Switch::mute ? pendingMute_ : pendingSurroundAI_;
    if (pending)
        zones.insert(zone);
    else
        zones.remove(zone);
}

} // namespace tw
