#pragma once
// ReceiverEdits: the user's changes on their way to the receiver. The value asked for of each
// continuous control (shown in place of the receiver's for kEditLifetime), the throttle per
// control that sends it, and the zones whose on/off switches await the receiver's answer.

#include "receiver/Throttler.h"
#include "receiver/YXCCommand.h"
#include "receiver/Zone.h"
#include "store/EditKey.h"

#include <QSet>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tw {

// How long an edited value stands in for the receiver's.
inline constexpr std::chrono::milliseconds kEditLifetime{1500};
inline constexpr double kThrottleIntervalSeconds = 0.15;

class ReceiverEdits {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Builds the receiver command of a continuous control from its edited value.
    using CommandBuilder = std::function<YXCCommand(double value)>;

    // An optimistic edit of a continuous control: the value asked for and when.
    struct Edit {
        double value = 0;
        TimePoint at;
        friend bool operator==(const Edit &, const Edit &) = default;
    };

    // A value offered to a control's throttle: it carries its own builder and the transport it
    // was meant for, so a throttled send never uses a stale builder or a newer receiver.
    struct ThrottledValue {
        double value = 0;
        CommandBuilder builder;
        quint64 transportGeneration = 0;
        EditKey key{};
    };
    using SendAction = std::function<void(const ThrottledValue &)>;

    // The on/off settings of a zone switched with a command of their own, one change at a time.
    enum class Switch { mute, surroundAI };

    ReceiverEdits(SendAction send, std::function<double()> throttleClock, ThrottleScheduler scheduler);

    const std::map<EditKey, Edit> &all() const { return edits_; }
    // The edited value while it is younger than kEditLifetime (an edit dated after now counts).
    std::optional<double> value(EditKey key, TimePoint now) const;
    void record(EditKey key, double value, TimePoint at) { edits_[key] = Edit{value, at}; }
    // Offers a value to the control's throttle, which may send it before returning.
    void offer(EditKey key, ThrottledValue value);

    bool isPending(Switch which, Zone zone) const { return pending(which).contains(zone); }
    void setPending(Switch which, Zone zone, bool pending);

private:
    const QSet<Zone> &pending(Switch which) const { return which == Switch::mute ? pendingMute_ : pendingSurroundAI_; }

    SendAction send_;
    std::function<double()> throttleClock_;
    ThrottleScheduler throttleScheduler_;
    std::map<EditKey, Edit> edits_;
    std::map<EditKey, std::unique_ptr<Throttler<ThrottledValue>>> throttlers_;
    QSet<Zone> pendingMute_;
    QSet<Zone> pendingSurroundAI_;
};

} // namespace tw
