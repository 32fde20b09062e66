/*
 * Stores the receiver's last known records and works out facts of one zone from them. The setters
 * answer whether a record changed, and those for features and names also empty the per-zone name
 * cache that zoneNames fills. The readers build on one another: zoneFeatures feeds the scale,
 * function and tone-mode lookups, while zoneStatus feeds the volume, tone, input and Spotify
 * questions. Without the features or status it needs, such a lookup answers absent or false.
 */
#include "store/ReceiverSnapshot.h"

#include "receiver/VolumeLevels.h"

#include <QStringList>

namespace tw {

namespace {

// Stores value; answers whether it differs from what was there.
template <typename T>
bool assign(T &field, const T &value)
{
    if (value == field)
        return false;
    field = value;
    return true;
}

} // namespace

bool ReceiverSnapshot::setDeviceInfo(const std::optional<DeviceInfo> &value)
{
    return assign(deviceInfo_, value);
}

bool ReceiverSnapshot::setFeatures(const std::optional<Features> &value)
{
    if (!assign(features_, value))
        return false;
    // The cached names were built from the former features; kept, they would go on offering the
    // inputs of the old list.
    zoneNames_.clear();
    return true;
}

bool ReceiverSnapshot::setNames(const std::optional<NameText> &value)
{
    if (!assign(names_, value))
        return false;
    zoneNames_.clear();
    return true;
}

bool ReceiverSnapshot::setStatus(const std::map<Zone, ZoneStatus> &value)
{
    // Always stored, so the store's reaction to every assignment sees the new value.
    const bool changed = value != status_;
    status_ = value;
    return changed;
}

bool ReceiverSnapshot::setPlayInfo(const std::optional<PlayInfo> &value)
{
    return assign(playInfo_, value);
}

std::optional<ZoneStatus> ReceiverSnapshot::zoneStatus(Zone zone) const
{
    const auto it = status_.find(zone);
    if (it == status_.end())
        return std::nullopt;
    return it->second;
}

QList<Zone> ReceiverSnapshot::availableZones() const
{
    QList<Zone> zones;
    // Walking kAllZones, not the map, fixes the order of the result.
    for (Zone zone : kAllZones)
        if (status_.count(zone))
            zones << zone;
    return zones;
}

QList<Zone> ReceiverSnapshot::zonesWithoutStatus() const
{
    QList<Zone> zones;
    // Without features no zone is known to be listed, so none can be called missing.
    if (!features_)
        return zones;
    const QList<Zone> listed = features_->zones();
    for (Zone zone : kAllZones)
        if (listed.contains(zone) && !status_.count(zone))
            zones << zone;
    return zones;
}

QString ReceiverSnapshot::zoneTitle(Zone zone) const
{
    std::optional<QString> zoneName = names_ ? names_->zoneName(zone) : std::nullopt;
    QStringList parts;
    // An absent names record and a record without this zone's name end alike, and any zone but
    // main then reads "Zone 2".
    parts << zoneName.value_or(zone == Zone::main ? QStringLiteral("Main") : QStringLiteral("Zone 2"));
    if (deviceInfo_ && deviceInfo_->modelName)
        parts << *deviceInfo_->modelName;
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<ZoneFeatures> ReceiverSnapshot::zoneFeatures(Zone zone) const
{
    return features_ ? features_->zoneFeatures(zone) : std::nullopt;
}

std::optional<VolumeScale> ReceiverSnapshot::volumeScale(Zone zone) const
{
    const std::optional<ZoneFeatures> features = zoneFeatures(zone);
    return features ? features->volumeScale() : std::nullopt;
}

bool ReceiverSnapshot::zoneSupports(Zone zone, ZoneFunction function) const
{
    const std::optional<ZoneFeatures> features = zoneFeatures(zone);
    return features && features->supports(function);
}

std::optional<QString> ReceiverSnapshot::toneControlMode(Zone zone) const
{
    const std::optional<ZoneFeatures> features = zoneFeatures(zone);
    return features ? features->toneControlMode() : std::nullopt;
}

std::optional<double> ReceiverSnapshot::volumeDB(Zone zone) const
{
    const std::optional<ZoneStatus> status = zoneStatus(zone);
    if (!status)
        return std::nullopt;
    // The scale may be absent while the status is known, so it is passed on as an optional instead
    // of ending the lookup.
    return zoneVolumeDB(*status, volumeScale(zone));
}

std::optional<qint64> ReceiverSnapshot::toneLevel(Zone zone, EditControl control) const
{
    const std::optional<ZoneStatus> status = zoneStatus(zone);
    if (!status)
        return std::nullopt;
    switch (control) {
    case EditControl::bass:
        return status->toneControl ? status->toneControl->bass : std::nullopt;
    case EditControl::treble:
        return status->toneControl ? status->toneControl->treble : std::nullopt;
    case EditControl::subwoofer:
        return status->subwooferVolume;
    // Volume is no integer level here; volumeDB answers for it.
    case EditControl::volume:
        break;
    }
    return std::nullopt;
}

bool ReceiverSnapshot::isNetUSBInput(Zone zone) const
{
    const std::optional<ZoneStatus> status = zoneStatus(zone);
    // The input id is looked up in the features, so status, input and features must all be there
    // before they are dereferenced.
    if (!status || !status->input || !features_)
        return false;
    const auto input = features_->inputFeature(*status->input);
    return input && input->isNetUSB();
}

bool ReceiverSnapshot::spotifyAwaitsPlayback(Zone zone) const
{
    const std::optional<ZoneStatus> status = zoneStatus(zone);
    if (!status || !status->isOnSpotify())
        return false;
    // Play info about another input, or none at all, tells nothing of a running Spotify session,
    // so both count as waiting.
    if (!playInfo_ || !playInfo_->isFromInput(QLatin1String(kSpotifyInputID)) || !playInfo_->hasContent())
        return true;
    return playInfo_->isStopped();
}

} // namespace tw
