#pragma once
// ReceiverSnapshot: what the store last heard from the receiver (device info, features, names,
// the zones' status, what is playing) and the facts derived from it for one zone. A value:
// the store owns one and tells the views when a part of it changes.

#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/FriendlyNames.h"
#include "receiver/NameText.h"
#include "receiver/PlayInfo.h"
#include "receiver/VolumeScale.h"
#include "receiver/Zone.h"
#include "receiver/ZoneStatus.h"
#include "store/EditKey.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace tw {

class ReceiverSnapshot {
public:
    const std::optional<DeviceInfo> &deviceInfo() const { return deviceInfo_; }
    const std::optional<Features> &features() const { return features_; }
    const std::optional<NameText> &names() const { return names_; }
    const std::map<Zone, ZoneStatus> &status() const { return status_; }
    const std::optional<PlayInfo> &playInfo() const { return playInfo_; }

    // Each setter answers whether the value changed.
    bool setDeviceInfo(const std::optional<DeviceInfo> &value);
    bool setFeatures(const std::optional<Features> &value);
    bool setNames(const std::optional<NameText> &value);
    bool setStatus(const std::map<Zone, ZoneStatus> &value);
    void setZoneStatus(Zone zone, const ZoneStatus &value) { status_[zone] = value; }
    bool setPlayInfo(const std::optional<PlayInfo> &value);
    // The receiver's records are known: a device info and the status of some zone.
    bool hasRecords() const { return deviceInfo_ && !status_.empty(); }

    // ---- Facts of one zone ----
    std::optional<ZoneStatus> zoneStatus(Zone zone) const;
    // The zones with a status, in zone order.
    QList<Zone> availableZones() const;
    // The zones the features list that have no status (a read that failed, or none yet), in
    // zone order; none without features.
    QList<Zone> zonesWithoutStatus() const;
    // The zone's name, else "Main" or "Zone 2", and the model name: "Den · RX-A2A".
    QString zoneTitle(Zone zone) const;
    std::optional<ZoneFeatures> zoneFeatures(Zone zone) const;
    std::optional<VolumeScale> volumeScale(Zone zone) const;
    bool zoneSupports(Zone zone, ZoneFunction function) const;
    std::optional<QString> toneControlMode(Zone zone) const;
    // The zone's volume in dB as the receiver reports it.
    std::optional<double> volumeDB(Zone zone) const;
    // The zone's tone or subwoofer level as the receiver reports it.
    std::optional<qint64> toneLevel(Zone zone, EditControl control) const;
    // The zone's input plays through netusb/getPlayInfo.
    bool isNetUSBInput(Zone zone) const;
    // The zone is on the Spotify input, but the player has nothing (or stopped): Spotify must
    // start playback itself.
    bool spotifyAwaitsPlayback(Zone zone) const;

    // The zone's inputs and sound programs with their display names (empty without features),
    // and the input id each built-in favourite input stands for, in FavouriteInput::builtIn()
    // order; worked out once for each features and names record.
    QList<FriendlyNames::Entry> inputEntries(Zone zone) const { return zoneNames(zone).inputs; }
    QList<FriendlyNames::Entry> soundProgramEntries(Zone zone) const { return zoneNames(zone).soundPrograms; }
    QList<std::optional<QString>> favouriteInputIDs(Zone zone) const { return zoneNames(zone).favouriteInputs; }

private:
    struct ZoneNames {
        QList<FriendlyNames::Entry> inputs;
        QList<FriendlyNames::Entry> soundPrograms;
        QList<std::optional<QString>> favouriteInputs;
    };
    const ZoneNames &zoneNames(Zone zone) const;

    std::optional<DeviceInfo> deviceInfo_;
    std::optional<Features> features_;
    std::optional<NameText> names_;
    std::map<Zone, ZoneStatus> status_;
    std::optional<PlayInfo> playInfo_;
    // Display names per zone, dropped whenever the features or names change.
    mutable std::map<Zone, ZoneNames> zoneNames_;
};

} // namespace tw
