/*
 * Translates playback actions to their texts and back. The way back tries each action through
 * rawValue, so the texts are written down in one place only.
 */
#pragma once
// Playback actions of the receiver's network source.

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tw {

enum class PlaybackAction { play, pause, stop, previous, next };

// An action added to the enum must be added here too, or playbackActionFromRawValue answers
// nothing for its text.
inline constexpr std::array<PlaybackAction, 5> kAllPlaybackActions{
    PlaybackAction::play, PlaybackAction::pause, PlaybackAction::stop, PlaybackAction::previous,
    PlaybackAction::next};

inline QString rawValue(PlaybackAction action)
{
    switch (action) {
    case PlaybackAction::play: return QStringLiteral("play");
    case PlaybackAction::pause: return QStringLiteral("pause");
    case PlaybackAction::stop: return QStringLiteral("stop");
    case PlaybackAction::previous: return QStringLiteral("previous");
    case PlaybackAction::next: return QStringLiteral("next");
    }
    return {};
}

inline std::optional<PlaybackAction> playbackActionFromRawValue(const QString &raw)
{
    for (PlaybackAction action : kAllPlaybackActions)
        if (rawValue(action) == raw)
            return action;
    return std::nullopt;
}

inline size_t qHash(PlaybackAction action, size_t seed = 0) noexcept
{
    // The leading :: is needed: inside tw the plain name finds overloads that take no int.
    return ::qHash(static_cast<int>(action), seed);
}

} // namespace tw
