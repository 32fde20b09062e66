/*
 * Reads and writes playback devices and chooses a symbol image for each from its type. Equality
 * and qHash cover the same fields, so a change of volume alone makes a device a different value,
 * while identity stays the same.
 */
#include "spotify/SpotifyDevice.h"

#include "spotify/SpotifyHash.h"
#include "spotify/SpotifyJsonWriter.h"

#include <array>
#include <utility>

namespace tw {

using spotifyjson::put;

QString SpotifyDevice::symbolName() const
{
    static const std::array<std::pair<const char *, const char *>, 8> kSymbols{{
        {"computer", "laptopcomputer"},
        {"smartphone", "iphone"},
        {"tablet", "ipad"},
        {"tv", "tv"},
        {"avr", "hifireceiver"},
        {"stb", "hifireceiver"},
        {"audiodongle", "hifireceiver"},
        {"speaker", "hifispeaker"},
    }};
    // The table's keys are lower case, so "Computer" finds "computer". A new key must be lower
    // case too, or it would never match; a type without an entry gets the general speaker symbol.
    const QString kind = type.toLower();
    for (const auto &[deviceType, symbol] : kSymbols)
        if (kind == QLatin1String(deviceType))
            return QString::fromLatin1(symbol);
    return QStringLiteral("speaker.wave.2");
}

SpotifyDevice SpotifyDevice::fromJson(const SpotifyJsonNode &json)
{
    SpotifyDevice device;
    device.deviceID = json.optional<QString>("id");
    device.name = json.required<QString>("name");
    device.type = json.required<QString>("type");
    device.isActive = json.required<bool>("is_active");
    device.isRestricted = json.optional<bool>("is_restricted");
    // Absent means that no volume was given, which is not the same as 0.
    device.volumePercent = json.optional<qint64>("volume_percent");
    return device;
}

QJsonObject SpotifyDevice::toJson() const
{
    QJsonObject object;
    put(object, "id", deviceID);
    put(object, "name", name);
    put(object, "type", type);
    put(object, "is_active", isActive);
    put(object, "is_restricted", isRestricted);
    put(object, "volume_percent", volumePercent);
    return object;
}

size_t qHash(const SpotifyDevice &value, size_t seed)
{
    return (SpotifyHash(seed) << value.deviceID << value.name << value.type << value.isActive
                              << value.isRestricted << value.volumePercent)
        .value();
}

SpotifyDeviceList SpotifyDeviceList::fromJson(const SpotifyJsonNode &json)
{
    // A reply without "devices" fails as a whole, whereas one unreadable device costs only its own
    // element.
    return {json.required<QList<Lossy<SpotifyDevice>>>("devices")};
}

} // namespace tw
