/*
 * Samples go from the sound server's device into a ring in the shared part, and read takes them
 * out there. start and stop hand the device's starting and releasing to SoundServerQueue as jobs.
 * The lock covers the device, the starting flag, the generation and the device-changed action,
 * while the ring and the log are used without it. A started device is kept only if no stop came in
 * the meantime; otherwise the job that started it also releases it.
 */
#include "macaudio/SystemAudioCapture.h"

#include "macaudio/CaptureError.h"
#include "platform/PrivateSinkRouting.h"
#include "platform/SoundServerCapture.h"
#include "platform/SoundServerQueue.h"

#include <QCoroFuture>

#include <mutex>
#include <variant>

namespace tw {

// What the capture shares with its jobs on the sound server's queue; the jobs keep it alive.
struct SystemAudioCapture::Shared {
    Shared(LogAction l, CaptureRing::Uptime uptime) : log(std::move(l)), ring(std::move(uptime)) {}

    LogAction log;
    CaptureRing ring;
    std::mutex lock; // guards what follows
    DeviceChangedAction onOutputDeviceChanged;
    std::unique_ptr<SoundServerCapture> device;
    bool starting = false;
    quint64 generation = 0; // each stop moves it on, so that a start still under way lets go

    // Writes nothing when there are no statuses, and copes with a log action that was never set.
    void logReleased(const QList<int> &statuses) const
    {
        if (!statuses.isEmpty() && log)
            log(QStringLiteral("capture released: ") + statusListText(statuses));
    }
};

namespace {

using StartResult = std::variant<SoundServerCapture::Started, SoundServerCapture::Failure>;

} // namespace

// On the queue: stops the device and undoes its routing, again later when that fails.
void SystemAudioCapture::release(const std::shared_ptr<Shared> &shared, SoundServerCapture &device)
{
    const SoundServerCapture::Released released = device.stop();
    shared->logReleased(released.statuses);
    if (!released.complete)
        device.retryUndoLater(shared->log);
}

SystemAudioCapture::SystemAudioCapture(LogAction log, CaptureRing::Uptime uptime)
    : shared_(std::make_shared<Shared>(std::move(log), std::move(uptime)))
{
}

SystemAudioCapture::~SystemAudioCapture()
{
    // Also covers a start whose job is still on the queue: the generation moves on, so that job
    // releases its device instead of storing it where no one would stop it.
    stop();
}

int SystemAudioCapture::read(std::span<qint16> buffer, int frameCount)
{
    return shared_->ring.read(buffer, frameCount);
}

CaptureLevels SystemAudioCapture::currentLevels() const
{
    return shared_->ring.levels();
}

AudioCaptureSession::DeviceChangedAction SystemAudioCapture::onOutputDeviceChanged() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->onOutputDeviceChanged;
}

void SystemAudioCapture::setOnOutputDeviceChanged(DeviceChangedAction action)
{
    std::lock_guard guard(shared_->lock);
    shared_->onOutputDeviceChanged = std::move(action);
}

QCoro::Task<void> SystemAudioCapture::start()
{
    quint64 generation = 0;
    {
        std::lock_guard guard(shared_->lock);
        // A second start while one runs or is under way returns without an error and changes
        // nothing.
        if (shared_->device || shared_->starting)
            co_return;
        shared_->starting = true;
        generation = shared_->generation;
    }
    // Done before the job is queued, so the new device's first samples are written after the
    // reset.
    shared_->ring.reset();
    const std::function<StartResult()> job = [shared = shared_, generation] {
        // The device's calls end (detach) before the device goes, and the device never
        // outlives the shared part that its owners hold.
        Shared *self = shared.get();
        // The callbacks hold a plain pointer because the shared part comes to own the device; a
        // shared pointer would make the two own each other.
        auto device = std::make_unique<SoundServerCapture>(
            [self](const qint16 *samples, std::size_t frames) { self->ring.write(samples, frames); },
            [self] {
                DeviceChangedAction action;
                {
                    // Copied under the lock but called outside it: the action may call stop or set
                    // a new action, and both take this same non-recursive mutex.
                    std::lock_guard guard(self->lock);
                    action = self->onOutputDeviceChanged;
                }
                if (action)
                    action();
            });
        StartResult result = device->start();
        if (const auto *failure = std::get_if<SoundServerCapture::Failure>(&result)) {
            shared->logReleased(failure->released);
            std::lock_guard guard(shared->lock);
            shared->starting = false;
            return result;
        }
        const auto &started = std::get<SoundServerCapture::Started>(result);
        if (shared->log)
            shared->log(QStringLiteral("capture started: 44100.0 Hz 2 ch from the monitor of %1 (default was %2, "
                                       "%3 stream(s) moved), local output muted while captured")
                            .arg(QLatin1String(kPrivateSinkName), started.previousDefault)
                            .arg(started.streamsMoved));
        {
            std::lock_guard guard(shared->lock);
            // If start took generation 0 and a stop made it 1, the device is not stored. Storing
            // it and clearing the flag happen under one lock, so a stop sees either a start under
            // way or a device to take, never a gap between them.
            if (shared->generation == generation) {
                shared->device = std::move(device);
                shared->starting = false;
                return result;
            }
        }
        release(shared, *device); // stopped while it started
        // The result still holds Started, so a start overtaken by stop ends without throwing.
        return result;
    };
    const StartResult result = co_await SoundServerQueue::instance().run(job);
    // The order matters: a record problem is reported first, then an empty step stands for a
    // missing output device, and only a named step carries the sound server's code.
    if (const auto *failure = std::get_if<SoundServerCapture::Failure>(&result)) {
        if (!failure->recordProblem.isEmpty())
            throw CaptureError::routingRecordUnwritten(failure->recordProblem);
        if (failure->step.isEmpty())
            throw CaptureError::noOutputDevice();
        throw CaptureError::coreAudio(failure->step, failure->code);
    }
}

void SystemAudioCapture::stop()
{
    std::shared_ptr<SoundServerCapture> device;
    {
        std::lock_guard guard(shared_->lock);
        // Moved on even when there is no device yet, since that is how a start under way learns of
        // the stop.
        ++shared_->generation;
        shared_->starting = false;
        // Taking the device out under the lock means a repeated stop finds none and returns.
        device = std::move(shared_->device);
    }
    if (!device)
        return;
    device->detach(); // nothing reaches this capture any more
    // The job shares ownership of the device, which therefore lives until its release has run,
    // even if the capture object is gone by then.
    SoundServerQueue::instance().post([shared = shared_, device] { release(shared, *device); });
}

void SystemAudioCapture::fadeIn(double seconds)
{
    shared_->ring.fadeIn(seconds);
}

} // namespace tw
