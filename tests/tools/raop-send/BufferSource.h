#pragma once
// BufferSource: an audio source that plays a block of samples once, then nothing.

#include "macaudio/RAOPAudioSource.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tw::tools {

class BufferSource : public RAOPAudioSource {
public:
    explicit BufferSource(std::vector<qint16> samples) : samples_(std::move(samples)) {}

    int read(std::span<qint16> buffer, int frameCount) override
    {
        const size_t at = position_.load();
        const size_t frames = std::min({size_t(frameCount), buffer.size() / 2, (samples_.size() - at) / 2});
        std::copy_n(samples_.begin() + qsizetype(at), frames * 2, buffer.begin());
        position_.store(at + frames * 2);
        return int(frames);
    }

    // Every sample has been read.
    bool finished() const { return samples_.size() - position_.load() < 2; }

private:
    const std::vector<qint16> samples_;
    std::atomic<size_t> position_{0};
};

} // namespace tw::tools
