#pragma once
// The API's own enumerations: zones, power states, step directions and playback actions,
// each read from and written as its raw text (exact match, case included).

#include <QList>
#include <QString>

#include <optional>

namespace tw {

namespace ReceiverAPI {

enum class Zone { main, zone2 };
enum class PowerState { on, standby };
enum class PlaybackAction { play, pause, next, previous };

QString rawValue(Zone zone);
QString rawValue(PowerState power);
QString rawValue(PlaybackAction action);

std::optional<Zone> zoneFromRaw(const QString &text);
std::optional<PowerState> powerStateFromRaw(const QString &text);
std::optional<PlaybackAction> playbackActionFromRaw(const QString &text);

// Every zone / action in declaration order.
QList<Zone> allZones();
QList<PlaybackAction> allPlaybackActions();

} // namespace ReceiverAPI

enum class VolumeStepDirection { up, down };

QString rawValue(VolumeStepDirection direction);
std::optional<VolumeStepDirection> volumeStepDirectionFromRaw(const QString &text);

} // namespace tw
