// The snapshot's display names of a zone's inputs and sound programs and the inputs its
// favourites stand for, kept until the features or names they come from change (working them
// out matches every name against the favourites, which is far dearer than reading them).

#include "store/ReceiverSnapshot.h"

#include "receiver/FavouriteInput.h"

namespace tw {

const ReceiverSnapshot::ZoneNames &ReceiverSnapshot::zoneNames(Zone zone) const
{
    const auto cached = zoneNames_.find(zone);
    if (cached != zoneNames_.end())
        return cached->second;
    ZoneNames names;
    const std::optional<ZoneFeatures> features = zoneFeatures(zone);
    const QStringList inputIDs = features ? QStringList(features->inputList) : QStringList();
    if (features) {
        names.inputs = FriendlyNames::inputs(inputIDs, names_);
        if (features->soundProgramList)
            names.soundPrograms = FriendlyNames::soundPrograms(*features->soundProgramList, names_);
    }
    for (const FavouriteInput &favourite : FavouriteInput::builtIn())
        names.favouriteInputs.append(favourite.matchingInput(inputIDs, names_));
    return zoneNames_.emplace(zone, std::move(names)).first->second;
}

} // namespace tw
