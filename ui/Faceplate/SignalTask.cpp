/*
 * Runs the loop that fetches signal information. Store and settings changes lead to
 * restartIfNeeded(), which replaces the loop only while running and when the identity differs.
 */
#include "ui/Faceplate/SignalTask.h"

#include "platform/Detached.h"
#include "store/ReceiverStore.h"

namespace tw {

SignalTask::SignalTask(ReceiverStore &store, SleepFunction sleep, QObject *parent)
    : QObject(parent), store_(&store), sleep_(std::move(sleep))
{
    connect(&store, &ReceiverStore::changed, this, &SignalTask::restartIfNeeded);
    connect(&store.settings(), &AppSettings::frontPanelDisplayChanged, this, &SignalTask::restartIfNeeded);
}

SignalTask::~SignalTask()
{
    token_.cancel();
}

void SignalTask::start()
{
    running_ = true;
    identity_.clear();
    restartIfNeeded();
}

void SignalTask::stop()
{
    running_ = false;
    identity_.clear();
    token_.cancel();
}

void SignalTask::restartIfNeeded()
{
    if (!running_ || !store_)
        return;
    const QString identity = store_->signalTaskID();
    if (identity == identity_)
        return;
    identity_ = identity;
    // Cancel comes before the new token is assigned; afterwards token_ would no longer reach the
    // old loop.
    token_.cancel();
    token_ = CancelToken();
    ++runs_;
    spawnDetached(loop(store_, sleep_, token_), QStringLiteral("signal information"));
}

// Static, with everything passed by value, so the coroutine never touches the SignalTask and may
// outlive it.
QCoro::Task<void> SignalTask::loop(QPointer<ReceiverStore> store, SleepFunction sleep, CancelToken token)
{
    while (store && !token.isCancelled() && store->shouldFetchSignalInfo()) {
        co_await store->fetchSignalInfo();
        // The store may have gone during the fetch, so it is checked again before further use.
        if (!store || token.isCancelled())
            co_return;
        // A local copy: GCC 12 resumes a garbage handle when the static member itself is
        // passed to the sleep inside the co_await.
        const Duration interval = kInterval;
        if (!co_await sleep(interval, token))
            co_return;
    }
}

} // namespace tw
