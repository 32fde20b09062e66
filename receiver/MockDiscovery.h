#pragma once
// A fixed list of receivers, returned as it is (unsorted) and at once.

#include "receiver/ReceiverDiscovering.h"

namespace tw {

class MockDiscovery final : public ReceiverDiscovering {
public:
    explicit MockDiscovery(QList<DiscoveredReceiver> results = {}) : results_(std::move(results)) {}

    const QList<DiscoveredReceiver> &results() const { return results_; }
    QCoro::Task<QList<DiscoveredReceiver>> discover() override { co_return QList<DiscoveredReceiver>(results_); } // a copy: QCoro moves from a returned lvalue

private:
    QList<DiscoveredReceiver> results_;
};

} // namespace tw
