#pragma once
// What finds receivers: the network search, or a fixed list standing in for it.

#include "receiver/DiscoveredReceiver.h"

#include <QList>

#include <QCoroTask>

namespace tw {

class ReceiverDiscovering {
public:
    virtual ~ReceiverDiscovering() = default;
    // Runs on the main thread. Throws only when the search itself cannot run.
    virtual QCoro::Task<QList<DiscoveredReceiver>> discover() = 0;
};

} // namespace tw
