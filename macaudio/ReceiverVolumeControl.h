#pragma once
// ReceiverVolumeControl: the forwarder's only view of the receiver's volume: read one zone's
// level, lower it to a target, mute it. Each operation may fail with the transport's error or
// a VolumeSafetyError.

#include "macaudio/ReceiverLevel.h"

#include <QCoroTask>

namespace tw {

class ReceiverVolumeControl {
public:
    virtual ~ReceiverVolumeControl() = default;

    // One status request; the zone's volume and mute.
    virtual QCoro::Task<ReceiverLevel> readLevel() = 0;
    // One status request, then one raw volume command only when the volume read is above target.
    virtual QCoro::Task<void> lowerVolume(qint64 target) = 0;
    // One mute command.
    virtual QCoro::Task<void> setMute(bool muted) = 0;
};

} // namespace tw
