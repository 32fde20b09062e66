/*
 * Runs the receiver store's start as a detached coroutine, one at a time per object: launch
 * refuses while running_ is set, and run sets it before the await and clears it afterwards.
 */
#include "ui/StoreStartTask.h"

#include "platform/Detached.h"
#include "store/ReceiverStore.h"

#include <QPointer>

namespace tw {

StoreStartTask::StoreStartTask(ReceiverStore &store, QString what, QObject *parent)
    : QObject(parent), store_(store), what_(std::move(what))
{
}

bool StoreStartTask::launch()
{
    if (running_ || store_.launch().isRunningTests)
        return false;
    spawnDetached(run(), what_);
    return true;
}

QCoro::Task<void> StoreStartTask::run()
{
    // This object may be destroyed during the await; the guard then skips the write to running_.
    QPointer<StoreStartTask> self(this);
    running_ = true;
    ++runs_;
    ReceiverStore *store = &store_;
    co_await store->start();
    if (self)
        self->running_ = false;
}

} // namespace tw
