// The receiver store's display names of a zone's inputs and sound programs and the inputs its
// favourites stand for, kept until the features or names they come from change (working them
// out matches every name against the favourites, which is far dearer than reading them).

#include "store/ReceiverStore.h"

#include "receiver/FavouriteInput.h"

namespace tw {

const ReceiverStore::ZoneNames &ReceiverStore::zoneNames(Zone zone) const
{
    const auto cached = zoneNames_.find(zone);
    if (cached != zoneNames_.end())
        return cached->second;
    ZoneNames names;
    const std::optional<ZoneFeatures> zoneFeatures = features_ ? features_->zoneFeatures(zone) : std::nullopt;
    const QStringList inputIDs = zoneFeatures ? QStringList(zoneFeatures->inputList) : QStringList();
    if (zoneFeatures) {
        names.inputs = FriendlyNames::inputs(inputIDs, names_);
        if (zoneFeatures->soundProgramList)
            names.soundPrograms = FriendlyNames::soundPrograms(*zoneFeatures->soundProgramList, names_);
    }
    for (const FavouriteInput &favourite : FavouriteInput::builtIn())
        names.favouriteInputs.append(favourite.matchingInput(inputIDs, names_));
    return zoneNames_.emplace(zone, std::move(names)).first->second;
}

QList<FriendlyNames::Entry> ReceiverStore::inputEntries(Zone zone) const
{
    return zoneNames(zone).inputs;
}

QList<FriendlyNames::Entry> ReceiverStore::soundProgramEntries(Zone zone) const
{
    return zoneNames(zone).soundPrograms;
}

QList<std::optional<QString>> ReceiverStore::favouriteInputIDs(Zone zone) const
{
    return zoneNames(zone).favouriteInputs;
}

} // namespace tw
