/*
 * Carries captured sound between two threads. write() appends to the shared ring under the lock;
 * read() trims a long backlog, waits out priming, moves chunks into its own queue through
 * pullChunk(), then scales them by the fade gain outside the lock. The gain starts at 0 with a
 * step of 0, so delivered audio is silent until fadeIn() is called, and reset() leaves that gain
 * alone.
 */
#include "macaudio/CaptureRing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tw {
namespace {

constexpr std::size_t kCapacitySamples = 2 * CaptureRing::kCapacityFrames;

} // namespace

CaptureRing::CaptureRing(Uptime uptime) : uptime_(std::move(uptime)), ring_(kCapacitySamples, 0)
{
}

double CaptureRing::systemUptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CaptureRing::reset()
{
    {
        std::lock_guard guard(lock_);
        levels_ = CaptureLevels{};
        levels_.sampleRate = kSampleRate;
        lastSignalUptime_.reset();
        ringRead_ = 0;
        ringCount_ = 0;
    }
    queue_.clear(); // keeps its capacity
    priming_ = true;
}

// The caller passes no more frames than the ring holds, or the unsigned ringCount_ would wrap.
void CaptureRing::dropOldest(std::size_t frames)
{
    ringRead_ = (ringRead_ + 2 * frames) % kCapacitySamples;
    ringCount_ -= 2 * frames;
    levels_.framesDropped += frames;
}

void CaptureRing::write(const qint16 *samples, std::size_t frames)
{
    // The peak scan runs before locking, so the reader isn't held up by it. Widening to int keeps
    // abs(-32768) in range. The threshold is about 8.2 in sample units, so a peak of 9 is signal
    // and 8 is not.
    int peak = 0;
    for (std::size_t i = 0; i < 2 * frames; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    const bool signal = float(peak) / 32768.0f > kSignalThreshold;
    const double now = signal ? uptime_() : 0;

    std::lock_guard guard(lock_);
    levels_.framesCaptured += frames;
    // Only the newest frames fit; the oldest of the ring, then of this block, give way.
    std::size_t count = frames;
    // A block of 200000 frames loses its first 8000 here and then displaces the whole ring;
    // framesCaptured still counts all 200000.
    if (count > kCapacityFrames) {
        levels_.framesDropped += count - kCapacityFrames;
        samples += 2 * (count - kCapacityFrames);
        count = kCapacityFrames;
    }
    // With 191000 frames held and 1500 arriving, room is 1000, so the oldest 500 go.
    const std::size_t room = kCapacityFrames - ringCount_ / 2;
    if (count > room)
        dropOldest(count - room);
    std::size_t at = (ringRead_ + ringCount_) % kCapacitySamples;
    std::size_t left = 2 * count;
    // Copies up to the end of the buffer, then continues at index 0 if samples remain.
    while (left > 0) {
        const std::size_t n = std::min(left, kCapacitySamples - at);
        std::memcpy(ring_.data() + at, samples, n * sizeof(qint16));
        samples += n;
        left -= n;
        at = (at + n) % kCapacitySamples;
    }
    ringCount_ += 2 * count;
    if (signal)
        lastSignalUptime_ = now;
}

std::size_t CaptureRing::pullChunk()
{
    std::lock_guard guard(lock_);
    const std::size_t frames = std::min<std::size_t>(ringCount_ / 2, kChunkFrames);
    std::size_t left = 2 * frames;
    while (left > 0) {
        const std::size_t n = std::min(left, kCapacitySamples - ringRead_);
        queue_.insert(queue_.end(), ring_.begin() + qsizetype(ringRead_), ring_.begin() + qsizetype(ringRead_ + n));
        ringRead_ = (ringRead_ + n) % kCapacitySamples;
        ringCount_ -= n;
        left -= n;
    }
    return frames;
}

int CaptureRing::read(std::span<qint16> out, int frames)
{
    const auto wanted = std::min(static_cast<std::size_t>(std::max(frames, 0)), out.size() / 2);
    if (wanted == 0)
        return 0;
    {
        std::lock_guard guard(lock_);
        const std::size_t backlogFrames = ringCount_ / 2;
        const double backlog = double(backlogFrames) / kSampleRate;
        // Above 11025 waiting frames, only about the newest 2646 stay, which cuts the delay.
        // Frames already in queue_ are neither counted nor trimmed.
        if (backlog > kBacklogLimitSeconds) {
            const auto keep = static_cast<std::size_t>(kSampleRate * kBacklogKeptSeconds);
            dropOldest(backlogFrames - keep);
        }
        if (priming_) {
            // Holds back until 1764 frames wait in the ring, unless the queue alone can already
            // serve this request.
            if (backlog < kPrimingSeconds && queue_.size() < 2 * wanted)
                return 0; // still filling: not an underrun
            priming_ = false;
        }
    }
    // The lock is taken once per chunk, so the writer waits for 512 frames at most. With an empty
    // queue and enough in the ring, a request for 1000 frames pulls 1024 and leaves 24 queued.
    while (queue_.size() < 2 * wanted && pullChunk() > 0) {
    }
    const std::size_t available = std::min(queue_.size(), 2 * wanted);
    const std::size_t delivered = available / 2;
    if (delivered < wanted) {
        {
            std::lock_guard guard(lock_);
            ++levels_.underruns;
        }
        // Running short turns priming back on, so the next reads let a cushion build up instead of
        // delivering scraps.
        priming_ = true;
    }
    if (delivered == 0)
        return 0;

    float gain, step;
    {
        std::lock_guard guard(lock_);
        gain = gain_;
        step = gainStep_;
    }
    for (std::size_t i = 0; i < 2 * delivered; i += 2) {
        // The gain rises once per frame, before use, so left and right are scaled alike.
        if (gain < 1)
            gain = std::min(gain + step, 1.0f);
        out[i] = static_cast<qint16>(float(queue_[i]) * gain);
        out[i + 1] = static_cast<qint16>(float(queue_[i + 1]) * gain);
    }
    {
        std::lock_guard guard(lock_);
        gain_ = gain;
    }
    queue_.erase(queue_.begin(), queue_.begin() + qsizetype(2 * delivered));
    return static_cast<int>(delivered);
}

void CaptureRing::fadeIn(double seconds)
{
    std::lock_guard guard(lock_);
    gain_ = 0;
    const double frames = std::isfinite(seconds) ? seconds * kSampleRate : 0;
    // Half a second gives 22050 steps. A zero, negative or non-finite duration is raised to one
    // frame, so the next frame plays at full gain.
    gainStep_ = static_cast<float>(1.0 / std::max(frames, 1.0));
}

CaptureLevels CaptureRing::levels() const
{
    std::lock_guard guard(lock_);
    CaptureLevels copy = levels_;
    // secondsSinceSignal stays absent until a write since the last reset has carried signal.
    if (lastSignalUptime_)
        copy.secondsSinceSignal = uptime_() - *lastSignalUptime_;
    return copy;
}

} // namespace tw
