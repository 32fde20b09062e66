#pragma once
// MockCapture: the fixture capture of the desktop's sound. It hears nothing and delivers no
// frames (the link then sends silence); a silent one never reports a signal.

#include "macaudio/AudioCaptureSession.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace tw {

class MockCapture : public AudioCaptureSession {
public:
    // onStart, when set, is awaited by start before the capture counts as started.
    explicit MockCapture(bool silent, std::function<QCoro::Task<void>()> onStart = nullptr)
        : onStart_(std::move(onStart)), silent_(silent)
    {
    }

    int read(std::span<qint16> buffer, int frameCount) override;
    CaptureLevels currentLevels() const override;
    DeviceChangedAction onOutputDeviceChanged() const override;
    void setOnOutputDeviceChanged(DeviceChangedAction action) override;
    QCoro::Task<void> start() override;
    void stop() override { stopped_ = true; }
    void fadeIn(double seconds) override;

    bool silent() const { return silent_; }
    bool started() const { return started_; }
    bool stopped() const { return stopped_; }
    std::optional<double> fadeInSeconds() const;

private:
    mutable std::mutex mutex_;
    DeviceChangedAction onOutputDeviceChanged_;
    std::optional<double> fadeIn_;
    const std::function<QCoro::Task<void>()> onStart_;
    const bool silent_;
    std::atomic<bool> started_{false};
    std::atomic<bool> stopped_{false};
};

} // namespace tw
