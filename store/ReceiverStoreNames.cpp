// The receiver store's display names of a zone's inputs and sound programs, kept until the
// features or names they come from change (working them out matches every name against the
// favourites, which is far dearer than reading them).

#include "store/ReceiverStore.h"

namespace tw {

const ReceiverStore::ZoneNames &ReceiverStore::zoneNames(Zone zone) const
{
    const auto cached = zoneNames_.find(zone);
    if (cached != zoneNames_.end())
        return cached->second;
    ZoneNames names;
    if (const std::optional<ZoneFeatures> zoneFeatures = features_ ? features_->zoneFeatures(zone) : std::nullopt) {
        names.inputs = FriendlyNames::inputs(zoneFeatures->inputList, names_);
        if (zoneFeatures->soundProgramList)
            names.soundPrograms = FriendlyNames::soundPrograms(*zoneFeatures->soundProgramList, names_);
    }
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

} // namespace tw
