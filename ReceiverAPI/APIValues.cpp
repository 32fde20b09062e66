/*
 * Converts the API's enumerations to their texts and back. The spellings live in the rawValue
 * overloads alone; each FromRaw function walks the possible values, writes each with rawValue and
 * returns the one that equals the text, or nothing. A new value therefore needs both a spelling
 * and a place in the list that is walked.
 */
#include "ReceiverAPI/APIValues.h"

namespace tw {

namespace ReceiverAPI {

QString rawValue(Zone zone)
{
    // Anything but main is written as "zone2", so a further zone would need its own case here.
    return zone == Zone::main ? QStringLiteral("main") : QStringLiteral("zone2");
}

QString rawValue(PowerState power)
{
    return power == PowerState::on ? QStringLiteral("on") : QStringLiteral("standby");
}

QString rawValue(PlaybackAction action)
{
    switch (action) {
    case PlaybackAction::play: return QStringLiteral("play");
    case PlaybackAction::pause: return QStringLiteral("pause");
    case PlaybackAction::next: return QStringLiteral("next");
    case PlaybackAction::previous: return QStringLiteral("previous");
    }
    // Reached just for a value outside the enumeration.
    return {};
}

std::optional<Zone> zoneFromRaw(const QString &text)
{
    for (Zone zone : allZones()) {
        if (rawValue(zone) == text)
            return zone;
    }
    return std::nullopt;
}

std::optional<PowerState> powerStateFromRaw(const QString &text)
{
    for (PowerState power : {PowerState::on, PowerState::standby}) {
        if (rawValue(power) == text)
            return power;
    }
    return std::nullopt;
}

std::optional<PlaybackAction> playbackActionFromRaw(const QString &text)
{
    for (PlaybackAction action : allPlaybackActions()) {
        if (rawValue(action) == text)
            return action;
    }
    return std::nullopt;
}

QList<Zone> allZones()
{
    return {Zone::main, Zone::zone2};
}

QList<PlaybackAction> allPlaybackActions()
{
    // This order is also the order in which the playback endpoint lists the action names.
    return {PlaybackAction::play, PlaybackAction::pause, PlaybackAction::next, PlaybackAction::previous};
}

} // namespace ReceiverAPI

QString rawValue(VolumeStepDirection direction)
{
    return direction == VolumeStepDirection::up ? QStringLiteral("up") : QStringLiteral("down");
}

std::optional<VolumeStepDirection> volumeStepDirectionFromRaw(const QString &text)
{
    for (VolumeStepDirection direction : {VolumeStepDirection::up, VolumeStepDirection::down}) {
        if (rawValue(direction) == text)
            return direction;
    }
    return std::nullopt;
}

} // namespace tw
