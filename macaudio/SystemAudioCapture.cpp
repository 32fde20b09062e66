#include "macaudio/SystemAudioCapture.h"

#include "macaudio/CaptureError.h"
#include "platform/PrivateSinkRouting.h"
#include "platform/SoundServerCapture.h"

#include <variant>

namespace tw {

SystemAudioCapture::SystemAudioCapture(LogAction log, CaptureRing::Uptime uptime)
    : log_(std::move(log)), ring_(std::move(uptime))
{
}

SystemAudioCapture::~SystemAudioCapture()
{
    stop();
}

int SystemAudioCapture::read(std::span<qint16> buffer, int frameCount)
{
    return ring_.read(buffer, frameCount);
}

CaptureLevels SystemAudioCapture::currentLevels() const
{
    return ring_.levels();
}

AudioCaptureSession::DeviceChangedAction SystemAudioCapture::onOutputDeviceChanged() const
{
    std::lock_guard guard(actionLock_);
    return onOutputDeviceChanged_;
}

void SystemAudioCapture::setOnOutputDeviceChanged(DeviceChangedAction action)
{
    std::lock_guard guard(actionLock_);
    onOutputDeviceChanged_ = std::move(action);
}

void SystemAudioCapture::start()
{
    if (device_)
        return;
    ring_.reset();
    // The device's callbacks end before device_ goes, so they may use this capture.
    auto device = std::make_unique<SoundServerCapture>(
        [this](const qint16 *samples, std::size_t frames) { ring_.write(samples, frames); },
        [this] {
            if (const DeviceChangedAction action = onOutputDeviceChanged())
                action();
        });
    const auto result = device->start();
    if (const auto *failure = std::get_if<SoundServerCapture::Failure>(&result)) {
        logReleased(failure->released);
        if (failure->step.isEmpty())
            throw CaptureError::noOutputDevice();
        throw CaptureError::coreAudio(failure->step, failure->code);
    }
    device_ = std::move(device);
    const auto &started = std::get<SoundServerCapture::Started>(result);
    if (log_)
        log_(QStringLiteral("capture started: 44100.0 Hz 2 ch from the monitor of %1 (default was %2, %3 "
                            "stream(s) moved), local output muted while captured")
                 .arg(QLatin1String(kPrivateSinkName), started.previousDefault)
                 .arg(started.streamsMoved));
}

void SystemAudioCapture::stop()
{
    if (!device_)
        return;
    const QList<int> statuses = device_->stop();
    device_.reset();
    logReleased(statuses);
}

void SystemAudioCapture::fadeIn(double seconds)
{
    ring_.fadeIn(seconds);
}

void SystemAudioCapture::logReleased(const QList<int> &statuses) const
{
    if (!statuses.isEmpty() && log_)
        log_(QStringLiteral("capture released: ") + statusListText(statuses));
}

} // namespace tw
