#pragma once
// ReceiverControlAdapter: the receiver store's ReceiverControl as the local API and the
// intents use it: every operation hops to the main thread, is carried out on the store there
// (StoreReceiverControl), and returns to the caller's thread.

#include "automation/MainThreadControl.h"
#include "automation/StoreReceiverControl.h"

namespace tw {

class ReceiverControlAdapter : public MainThreadControl {
public:
    explicit ReceiverControlAdapter(ReceiverStore &store)
        : ReceiverControlAdapter(std::make_shared<StoreReceiverControl>(store))
    {
    }

    ReceiverStore &store() const { return onStore_->store(); }
    // Main thread: see StoreReceiverControl::quit.
    void quit() { onStore_->quit(); }

private:
    explicit ReceiverControlAdapter(std::shared_ptr<StoreReceiverControl> onStore)
        : MainThreadControl(onStore), onStore_(std::move(onStore))
    {
    }

    std::shared_ptr<StoreReceiverControl> onStore_;
};

} // namespace tw
