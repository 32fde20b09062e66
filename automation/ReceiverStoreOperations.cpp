#include "automation/ReceiverStoreOperations.h"

#include "ReceiverAPI/APIError.h"
#include "receiver/ReceiverTransport.h"
#include "store/ReceiverStore.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tw::StoreOperations {
namespace {

// Beyond this a dB value is no receiver level; it also keeps the conversions inside qint64.
constexpr double kLargestLevel = 1e12;

APIError notAFiniteLevel()
{
    return APIError(400, QStringLiteral("invalid_value"),
                    QStringLiteral("The value must be a finite number of dB within the receiver's range."));
}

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

} // namespace

QCoro::Task<void> ensureMetadata(ReceiverStore &storeRef)
{
    QPointer<ReceiverStore> store(&storeRef);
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

QList<FriendlyNames::Entry> inputEntries(const ReceiverStore &store, Zone zone)
{
    if (!store.features())
        return {};
    const std::optional<ZoneFeatures> zoneFeatures = store.features()->zoneFeatures(zone);
    if (!zoneFeatures)
        return {};
    return FriendlyNames::inputs(zoneFeatures->inputList, store.names());
}

QList<FriendlyNames::Entry> soundModeEntries(const ReceiverStore &store, Zone zone)
{
    if (!store.features())
        return {};
    const std::optional<ZoneFeatures> zoneFeatures = store.features()->zoneFeatures(zone);
    if (!zoneFeatures || !zoneFeatures->soundProgramList)
        return {};
    return FriendlyNames::soundPrograms(*zoneFeatures->soundProgramList, store.names());
}

std::optional<YXCCommand> volumeCommandForDb(const ReceiverStore &store, Zone zone, double db)
{
    if (!std::isfinite(db) || std::abs(db) > kLargestLevel)
        throw notAFiniteLevel();
    if (!store.features())
        return std::nullopt;
    const std::optional<ZoneFeatures> zoneFeatures = store.features()->zoneFeatures(zone);
    if (!zoneFeatures)
        return std::nullopt;
    if (zoneFeatures->funcList.contains(QStringLiteral("actual_volume")))
        return YXCCommand::setActualVolume(zone, db);
    const std::optional<VolumeScale> scale = zoneFeatures->volumeScale();
    if (!scale)
        return std::nullopt;
    // Clamp before converting, so that no out-of-range double is ever cast; rawMin wins
    // should the range be crossed.
    const double steps = std::round((db - scale->minDB()) / scale->stepDB());
    const double clamped = std::max(double(scale->rawMin()), std::min(steps, double(scale->rawMax())));
    return YXCCommand::setVolume(zone, qint64(clamped));
}

QCoro::Task<void> performCapped(ReceiverStore &storeRef, YXCCommand command, std::optional<Zone> zone)
{
    QPointer<ReceiverStore> store(&storeRef);
    const double cap = store->settings().maxVolumeDB();
    std::optional<VolumeScale> grid;
    if (zone)
        grid = store->volumeScale(*zone);
    const YXCCommand capped = command.cappedVolume(grid, cap);
    const std::shared_ptr<ReceiverTransport> transport = currentTransport(*store);
    co_await transport->send(capped);
    requireStore(store);
    if (!zone)
        co_return;
    try {
        co_await store->refresh(YXCEvent::Refresh::status(*zone));
    } catch (...) {
        // the command reached the receiver; the next poll or push event brings its state
    }
}

qint64 halfDbSteps(double db)
{
    if (!std::isfinite(db) || std::abs(db) > kLargestLevel)
        throw notAFiniteLevel();
    return qint64(std::round(db * 2.0));
}

} // namespace tw::StoreOperations
