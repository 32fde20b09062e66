#pragma once
// SystemAudioCapture: the capture of everything the desktop plays, for the AirPlay sender. While
// it runs, the desktop's streams play into Tonewick's private sink instead of the speakers (the
// speakers fall silent), and that sink's monitor feeds the capture's ring. It reports when the
// user makes another output the default, so that the forwarder can start a new capture.

#include "macaudio/AudioCaptureSession.h"
#include "macaudio/CaptureRing.h"
#include "macaudio/LogAction.h"

#include <memory>
#include <mutex>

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
    // "record monitor", "start capture") and the sound server's error code, or noOutputDevice.
    void start() override;
    void stop() override;
    void fadeIn(double seconds) override;

private:
    void logReleased(const QList<int> &statuses) const;

    LogAction log_;
    CaptureRing ring_;
    mutable std::mutex actionLock_;
    DeviceChangedAction onOutputDeviceChanged_;
    std::unique_ptr<SoundServerCapture> device_;
};

} // namespace tw
