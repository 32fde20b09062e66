/*
 * Plays a desktop sound capture without audio, reporting fixed levels that depend on whether it
 * was started or is silent, and guarding the callback and fade time with a mutex.
 */
#include "macaudio/MockCapture.h"

namespace tw {

// What a started fixture capture reports.
static constexpr quint64 kMockFramesCaptured = 44100;
static constexpr double kMockSampleRate = 48000.0;

int MockCapture::read(std::span<qint16>, int)
{
    return 0;
}

CaptureLevels MockCapture::currentLevels() const
{
    CaptureLevels levels;
    levels.framesCaptured = started_ ? kMockFramesCaptured : 0;
    // A silent capture leaves this empty, which makes the forwarder's monitor count silence from
    // its own start.
    if (!silent_)
        levels.secondsSinceSignal = 0.0;
    levels.sampleRate = kMockSampleRate;
    return levels;
}

AudioCaptureSession::DeviceChangedAction MockCapture::onOutputDeviceChanged() const
{
    std::lock_guard lock(mutex_);
    return onOutputDeviceChanged_;
}

void MockCapture::setOnOutputDeviceChanged(DeviceChangedAction action)
{
    std::lock_guard lock(mutex_);
    onOutputDeviceChanged_ = std::move(action);
}

void MockCapture::fadeIn(double seconds)
{
    std::lock_guard lock(mutex_);
    fadeIn_ = seconds;
}

std::optional<double> MockCapture::fadeInSeconds() const
{
    std::lock_guard lock(mutex_);
    return fadeIn_;
}

QCoro::Task<void> MockCapture::start()
{
    if (onStart_)
        co_await onStart_();
    // Reached only if the start hook didn't throw, so a failed start leaves the capture unstarted.
    started_ = true;
}

} // namespace tw
