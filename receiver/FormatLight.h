#pragma once
// The format lamps of the signal displays and which of them a receiver's format text lights.

#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace tw {

enum class FormatLight { dolby, atmos, dts, dtsX, pcm };

// Every lamp, in declaration order.
inline constexpr std::array<FormatLight, 5> kAllFormatLights{
    FormatLight::dolby, FormatLight::atmos, FormatLight::dts, FormatLight::dtsX, FormatLight::pcm};

// "DOLBY", "ATMOS", "DTS", "DTS:X", "PCM"; also the lamp's identity.
QString rawValue(FormatLight light);

// The lamps whose raw value occurs in the upper-cased, trimmed format ("DTS:X" lights dts and
// dtsX); none for an absent format or a placeholder.
QSet<FormatLight> formatLights(const std::optional<QString> &format);

inline size_t qHash(FormatLight light, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(light), seed);
}

} // namespace tw
