/*
 * Loads the receiver's feature and name records into a store, turns dB values into commands, and
 * sends commands with a detached read-back. The coroutines hold the store through a QPointer and
 * the transport through a shared pointer, because either may be replaced or destroyed while a
 * reply is awaited. ensureMetadata has to come before volumeCommandForDb, which gives nothing
 * without features.
 */
#include "automation/ReceiverStoreOperations.h"

#include "automation/CallerCommands.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeLevels.h"
#include "store/ReceiverStore.h"

#include <QPointer>

#include <cmath>
#include <stdexcept>

namespace tw::StoreOperations {
namespace {

APIError notAFiniteLevel()
{
    return APIError(400, QStringLiteral("invalid_value"),
                    QStringLiteral("The value must be a finite number of dB within the receiver's range."));
}

// Hands out shared ownership, so a caller can await on the transport after the store has let go of
// it.
std::shared_ptr<ReceiverTransport> currentTransport(const ReceiverStore &store)
{
    std::shared_ptr<ReceiverTransport> transport = store.transport();
    if (!transport)
        throw std::runtime_error("No receiver is set up.");
    return transport;
}

void requireStore(const QPointer<ReceiverStore> &store)
{
    if (!store)
        throw std::runtime_error("Tonewick is shutting down.");
}

// Takes its arguments by value because it runs detached, after perform has returned. A store
// already gone ends it quietly.
QCoro::Task<void> readBackAfter(QPointer<ReceiverStore> store, YXCEvent::Refresh refresh)
{
    if (store)
        co_await failureOf(store->refresh(refresh));
}

} // namespace

QCoro::Task<void> ensureMetadata(ReceiverStore &storeRef)
{
    QPointer<ReceiverStore> store(&storeRef);
    // Each record is stored as soon as it arrives. If the names fail after the features came in,
    // the next call fetches just the names.
    if (!store->features()) {
        const std::shared_ptr<ReceiverTransport> transport = currentTransport(*store);
        Features features = co_await transport->fetch<Features>(YXCCommand::getFeatures());
        requireStore(store);
        // A reply for a receiver the store has since replaced is not this receiver's record.
        if (store->transport() == transport)
            store->setFeatures(features);
    }
    if (!store->names()) {
        const std::shared_ptr<ReceiverTransport> transport = currentTransport(*store);
        NameText names = co_await transport->fetch<NameText>(YXCCommand::getNameText());
        requireStore(store);
        if (store->transport() == transport)
            store->setNames(names);
    }
}

std::optional<YXCCommand> volumeCommandForDb(const ReceiverStore &store, Zone zone, double db)
{
    // NaN and infinities fail the first test; finite values beyond kLargestLevelDB on either side
    // of zero fail the second. Both are the caller's error, unlike the empty results below.
    if (!std::isfinite(db) || std::abs(db) > kLargestLevelDB)
        throw notAFiniteLevel();
    if (!store.features())
        return std::nullopt;
    const std::optional<ZoneFeatures> zoneFeatures = store.features()->zoneFeatures(zone);
    if (!zoneFeatures)
        return std::nullopt;
    return volumeCommandForDB(zone, db, zoneFeatures->supports(ZoneFunction::actualVolume),
                              zoneFeatures->volumeScale());
}

QCoro::Task<YXCCommand> perform(ReceiverStore &storeRef, CallerCommands &calls, YXCCommand command,
                                std::optional<YXCEvent::Refresh> readBack,
                                std::optional<std::chrono::steady_clock::time_point> leaveBy)
{
    QPointer<ReceiverStore> store(&storeRef);
    const std::shared_ptr<ReceiverTransport> transport = currentTransport(*store);
    // The command is returned as it left, which may differ from the one passed in.
    const YXCCommand sent = co_await calls.send(transport, std::move(command), leaveBy);
    requireStore(store);
    // The command reached the receiver: the caller hears so now. The read-back follows on its
    // own, so that it never holds the answer up (it may wait for its turn behind other
    // requests); should it fail, the next poll or push event brings the state.
    if (readBack)
        spawnDetached(readBackAfter(store, *readBack), QStringLiteral("read-back"));
    co_return sent;
}

qint64 halfDbSteps(double db)
{
    // toneHalfSteps answers nothing for a value it cannot turn into steps, and that becomes a 400
    // here.
    const std::optional<qint64> steps = toneHalfSteps(db);
    if (!steps)
        throw notAFiniteLevel();
    return *steps;
}

} // namespace tw::StoreOperations
