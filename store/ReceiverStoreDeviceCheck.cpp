// The receiver store's device check: nothing but the check itself reaches the receiver behind
// a link before the receiver there has shown it is the saved one, at start, after a new
// address, after a lost link, and at the moment each request is written.

#include "store/ReceiverStore.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/TransportError.h"
#include "receiver/YXCClient.h"
#include "store/StoreErrors.h"
#include "store/StoreLogging.h"

namespace tw {
namespace {

// What a request that waited for the device check of its link hears when the check did not
// pass; checkFailure is empty when the check was still unanswered at the end of the wait. The
// request was not sent, whatever stopped the check, and says so: a check that has not answered
// in time, whichever request waited for it and however long, or one that got no answer at all
// is one reason each; the refusal of another receiver at the address is heard as it is, and any
// other failure of the check with its own sentence.
std::exception_ptr uncheckedRefusal(const std::exception_ptr &checkFailure)
{
    if (isSuperseded(checkFailure))
        return std::make_exception_ptr(ReceiverStoreError::linkChanged());
    if (!checkFailure)
        return std::make_exception_ptr(ReceiverStoreError::deviceUnconfirmed());
    try {
        std::rethrow_exception(checkFailure);
    } catch (const TransportError &e) {
        // The check's own request found no turn in time, or no answer in time.
        if (e.kind() == TransportError::Kind::busy || e.kind() == TransportError::Kind::timedOut)
            return std::make_exception_ptr(ReceiverStoreError::deviceUnconfirmed());
    } catch (...) {
    }
    return keptBackBy(checkFailure);
}

} // namespace

DeviceCheckHooks ReceiverStore::deviceCheckHooks(const QString &host)
{
    const QPointer<ReceiverStore> self(this);
    const quint64 generation = transportGeneration_;
    DeviceCheckHooks hooks;
    hooks.wait = [self, generation] { return waitForDeviceCheck(self, generation); };
    hooks.linkFailed = [self, generation](const std::exception_ptr &failure) {
        if (self)
            self->linkFailed(generation, failure);
    };
    hooks.atWrite = [self, generation, host](const YXCCommand &command, bool registration) {
        // Nobody can tell any more whether the receiver there is the saved one.
        if (!self)
            throw ReceiverStoreError::deviceMismatch();
        self->guardLeaving(generation, host, command, registration);
    };
    return hooks;
}

void ReceiverStore::guardLeaving(quint64 generation, const QString &host, const YXCCommand &command,
                                 bool registration) const
{
    // The device information is how a connect asks who answers there.
    if (command.kind() == YXCCommand::Kind::getDeviceInfo && !registration)
        return;
    if (refusedHost_ == host)
        throw ReceiverStoreError::deviceMismatch();
    if (!checksDevice())
        return;
    // The link was replaced while the request waited for its turn: it is not sent, whether or
    // not the new link has been checked yet.
    if (generation != transportGeneration_)
        throw ReceiverStoreError::linkChanged();
    if (checkedLink_ == generation)
        return;
    // The link was lost while the request waited for its turn (another request got no answer):
    // it is not sent to whatever answers there now, and says so, not the other's failure.
    if (linkFailure_)
        throw ReceiverStoreError::linkLost();
    throw ReceiverStoreError::linkChanged();
}

void ReceiverStore::linkFailed(quint64 generation, const std::exception_ptr &failure)
{
    if (generation != transportGeneration_)
        return;
    linkFailure_ = failure;
    needsFullConnect_ = true;
    if (checkedLink_ == generation) {
        checkedLink_.reset();
        qCInfo(lcStore).noquote() << "the link to" << transportHost_
                                  << "was lost: whatever answers there next is checked first";
    }
}

SharedOutcome<DeviceInfo> ReceiverStore::deviceCheck()
{
    if (deviceCheck_ && deviceCheckLink_ == transportGeneration_ && !deviceCheck_->isSettled())
        return *deviceCheck_;
    SharedOutcome<DeviceInfo> outcome;
    deviceCheck_ = outcome;
    deviceCheckLink_ = transportGeneration_;
    spawnDetached(runDeviceCheck(QPointer<ReceiverStore>(this), transport_, transportHost_, transportGeneration_, outcome),
                  QStringLiteral("device check"));
    return outcome;
}

QCoro::Task<void> ReceiverStore::runDeviceCheck(QPointer<ReceiverStore> self, std::shared_ptr<ReceiverTransport> transport,
                                                QString host, quint64 generation, SharedOutcome<DeviceInfo> outcome)
{
    const Outcome<DeviceInfo> info = co_await outcomeOf(transport->fetch<DeviceInfo>(YXCCommand::getDeviceInfo()));
    if (!self || self->transportGeneration_ != generation) {
        outcome.fail(std::make_exception_ptr(SupersededError()));
        co_return;
    }
    if (info.failure) {
        outcome.fail(info.failure);
        co_return;
    }
    if (self->checksDevice()) {
        const auto saved = self->settings_->deviceID();
        if (saved && (!info.value->deviceId || *info.value->deviceId != *saved)) {
            self->refuseReceiver(host);
            outcome.fail(std::make_exception_ptr(ReceiverStoreError::deviceMismatch()));
            co_return;
        }
    }
    self->acceptReceiver();
    self->checkedLink_ = generation;
    self->linkFailure_ = nullptr;
    outcome.succeed(*info.value);
}

QCoro::Task<void> ReceiverStore::waitForDeviceCheck(QPointer<ReceiverStore> self, quint64 generation)
{
    if (!self)
        throw ReceiverStoreError::deviceMismatch();
    if (!self->checksDevice())
        co_return;
    // A replaced link stays replaced, checked or not.
    if (self->transportGeneration_ != generation)
        throw ReceiverStoreError::linkChanged();
    if (self->checkedLink_ == generation)
        co_return;
    // The request waits as it would for a turn.
    const SharedOutcome<DeviceInfo> check = self->deviceCheck();
    const Outcome<std::optional<DeviceInfo>> checked = co_await outcomeOf(check.waitFor(kReceiverTurnWait));
    if (checked.failure || !*checked.value)
        std::rethrow_exception(uncheckedRefusal(checked.failure));
    if (!self)
        throw ReceiverStoreError::deviceMismatch();
    if (self->checkedLink_ != generation)
        throw ReceiverStoreError::linkChanged();
}

} // namespace tw
