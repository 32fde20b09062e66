#pragma once
// The receiver's two zones, named on the wire by their raw values.

#include <QHashFunctions>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tw {

enum class Zone { main, zone2 };

// Every zone, in declaration order.
inline constexpr std::array<Zone, 2> kAllZones{Zone::main, Zone::zone2};

inline QString rawValue(Zone zone)
{
    return zone == Zone::main ? QStringLiteral("main") : QStringLiteral("zone2");
}

// The zone with this exact raw value; absent for any other text.
inline std::optional<Zone> zoneFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("main"))
        return Zone::main;
    if (raw == QLatin1String("zone2"))
        return Zone::zone2;
    return std::nullopt;
}

inline size_t qHash(Zone zone, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(zone), seed);
}

} // namespace tw
