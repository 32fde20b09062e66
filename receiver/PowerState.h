/*
 * Translates power states to texts and back, the way back by comparing against rawValue for each
 * state.
 */
#pragma once
// A zone's power state as the receiver names it.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tw {

enum class PowerState { on, standby, toggle };

inline QString rawValue(PowerState state)
{
    switch (state) {
    case PowerState::on: return QStringLiteral("on");
    case PowerState::standby: return QStringLiteral("standby");
    case PowerState::toggle: return QStringLiteral("toggle");
    }
    return {};
}

inline std::optional<PowerState> powerStateFromRawValue(const QString &raw)
{
    // This list must name every state: one left out would have a text but never be read back. The
    // match is exact, so "On" gives nothing.
    for (PowerState state : {PowerState::on, PowerState::standby, PowerState::toggle})
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

inline size_t qHash(PowerState state, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(state), seed);
}

} // namespace tw
