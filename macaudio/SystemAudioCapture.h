#pragma once
// SystemAudioCapture: the capture of everything the desktop plays, for the AirPlay sender. While
// it runs, the desktop's streams play into Tonewick's private sink instead of the speakers (the
// speakers fall silent), and that sink's monitor feeds the capture's ring. It reports when the
// user makes another output the default or the sound server goes away, so that the forwarder
// can start a new capture. Its requests to the sound server run on SoundServerQueue's thread.

#include "macaudio/AudioCaptureSession.h"
#include "macaudio/CaptureRing.h"
#include "macaudio/LogAction.h"

#include <memory>

namespace tw {

class SoundServerCapture;

class SystemAudioCapture : public AudioCaptureSession {
public:
    explicit SystemAudioCapture(LogAction log, CaptureRing::Uptime uptime = CaptureRing::systemUptime);
    // Releases what is still held, as stop does.
    ~SystemAudioCapture() override;

    int read(std::span<qint16> buffer, int frameCount) override;
    CaptureLevels currentLevels() const override;
    DeviceChangedAction onOutputDeviceChanged() const override;
    void setOnOutputDeviceChanged(DeviceChangedAction action) override;
    // Throws CaptureError: coreAudio with the step ("connect to sound server", "create sink",
    // "record monitor", "start capture") and the sound server's error code, noOutputDevice, or
    // routingRecordUnwritten (then no stream was moved).
    QCoro::Task<void> start() override;
    // Returns at once; the routing is undone on the sound server's queue (and tried again
    // later when the server does not answer).
    void stop() override;
    void fadeIn(double seconds) override;

private:
    struct Shared;
    static void release(const std::shared_ptr<Shared> &shared, SoundServerCapture &device);

    std::shared_ptr<Shared> shared_;
};

} // namespace tw
