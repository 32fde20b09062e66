#pragma once
// ForwardingTarget: what a sending session is started with: where the receiver is, what it is
// called, the user's maximum in raw steps, and its volume control and input reader.

#include "macaudio/AirPlayInputSelection.h"
#include "macaudio/ReceiverVolumeControl.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

struct ForwardingTarget {
    QString host;                  // host name or IPv4 address
    QString receiverName;          // used in every text; never empty
    std::optional<qint64> capRaw;  // the user's maximum in raw steps; absent when unknown
    std::shared_ptr<ReceiverVolumeControl> control;
    // The zone's current input id; absent when it cannot be read. Never fails.
    std::function<QCoro::Task<std::optional<QString>>()> currentInput;
};

} // namespace tw
