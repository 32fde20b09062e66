#pragma once
// AudioCaptureSession: a capture of the desktop's sound, which a link can take as its source.

#include "macaudio/CaptureLevels.h"
#include "macaudio/RAOPAudioSource.h"

#include <QCoroTask>

#include <functional>

namespace tw {

class AudioCaptureSession : public RAOPAudioSource {
public:
    using DeviceChangedAction = std::function<void()>;

    // A consistent snapshot of the counters; safe from the main thread while audio flows.
    virtual CaptureLevels currentLevels() const = 0;

    // Called from any thread when the desktop's default output device changes, or the capture
    // lost its source (the sound server went away): a new capture is needed. The forwarder
    // sets it before start.
    virtual DeviceChangedAction onOutputDeviceChanged() const = 0;
    virtual void setOnOutputDeviceChanged(DeviceChangedAction action) = 0;

    // Begins capturing, without blocking the calling thread; throws CaptureError after
    // releasing whatever it made. A second call on a started capture does nothing. The
    // capture must outlive the task.
    virtual QCoro::Task<void> start() = 0;

    // Stops capturing and releases everything the capture made, without blocking the calling
    // thread (the release may finish later); the capture is never used again.
    virtual void stop() = 0;

    // Ramps the gain of the frames read from silence to full over seconds of audio, starting
    // with the next frame read.
    virtual void fadeIn(double seconds) = 0;
};

} // namespace tw
