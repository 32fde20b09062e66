#pragma once
// SpotifyDevice: a device that can play Spotify, and the device-list reply.

#include "spotify/Lossy.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tw {

struct SpotifyDevice {
    std::optional<QString> deviceID; // "id"
    QString name;
    QString type; // the Web API's device type, such as "Computer" or "Smartphone"
    bool isActive = false;
    std::optional<bool> isRestricted;
    std::optional<qint64> volumePercent;

    // What tells devices apart (and what the store remembers of the user's pick): the id,
    // else the name.
    const QString &identity() const { return deviceID ? *deviceID : name; }
    // The symbol image that stands for the device's kind.
    QString symbolName() const;

    static SpotifyDevice fromJson(const SpotifyJsonNode &json);
    QJsonObject toJson() const;
    friend bool operator==(const SpotifyDevice &, const SpotifyDevice &) = default;
};

size_t qHash(const SpotifyDevice &value, size_t seed = 0);

// The devices endpoint's reply; a device that does not read leaves an empty element.
struct SpotifyDeviceList {
    QList<Lossy<SpotifyDevice>> devices;

    static SpotifyDeviceList fromJson(const SpotifyJsonNode &json);
};

} // namespace tw
