#pragma once
// CaptureRing: the captured sound on its way from the sound server's thread (the writer) to
// the AirPlay sender's audio thread (the reader): a ring of the newest 192 000 stereo frames,
// the counters of CaptureLevels, a priming hold until enough audio is buffered, a trim of a
// backlog that grew too long, and the fade-in gain. All frames are 44.1 kHz stereo 16-bit.

#include "macaudio/CaptureLevels.h"

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tw {

class CaptureRing {
public:
    static constexpr double kSampleRate = 44100;
    static constexpr std::size_t kCapacityFrames = 192000;
    // A backlog longer than this is cut down to its newest kBacklogKeptSeconds.
    static constexpr double kBacklogLimitSeconds = 0.25;
    static constexpr double kBacklogKeptSeconds = 0.06;
    // Reading waits (priming) until this much audio is buffered.
    static constexpr double kPrimingSeconds = 0.04;
    // A peak above this fraction of full scale counts as signal.
    static constexpr float kSignalThreshold = 2.5e-4f;
    // Frames moved from the ring to the reader's queue at a time.
    static constexpr int kChunkFrames = 512;

    // Seconds of a monotonic clock: when signal was last seen.
    using Uptime = std::function<double()>;
    explicit CaptureRing(Uptime uptime = systemUptime);

    // At a start, before reading begins: zero counters, an empty ring and queue, priming on.
    // The gain keeps its value.
    void reset();

    // The writer: appends interleaved stereo frames; when the ring is full the oldest go.
    void write(const qint16 *samples, std::size_t frames);

    // The reader: fills up to frames frames of interleaved stereo into out (which holds at
    // least 2 × frames samples) and returns how many it wrote.
    int read(std::span<qint16> out, int frames);

    // Ramps the gain from 0 to 1 over seconds of delivered audio, from the next frame on.
    void fadeIn(double seconds);

    CaptureLevels levels() const;

    static double systemUptime();

private:
    // Moves up to kChunkFrames frames from the ring to the reader's queue; the frames moved.
    std::size_t pullChunk();
    void dropOldest(std::size_t frames); // with lock_ held

    const Uptime uptime_;

    mutable std::mutex lock_; // guards the fields up to the reader's own
    std::vector<qint16> ring_;
    std::size_t ringRead_ = 0;  // index of the oldest sample
    std::size_t ringCount_ = 0; // samples held, always even
    CaptureLevels levels_;
    std::optional<double> lastSignalUptime_;
    float gain_ = 0;
    float gainStep_ = 0;

    // The reader's own (and reset's, which runs before reading begins).
    std::vector<qint16> queue_;
    bool priming_ = true;
};

} // namespace tw
