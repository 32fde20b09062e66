#pragma once
// BufferSource: an audio source that plays a block of samples once, then nothing, and says when
// it has handed out its last sample.

#include "macaudio/RAOPAudioSource.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tw::tools {

class BufferSource : public RAOPAudioSource {
public:
    // Plays samples, which storage keeps readable. onFinished runs on the reading thread once
    // the last sample has been handed out.
    BufferSource(std::span<const qint16> samples, std::shared_ptr<const void> storage,
                 std::function<void()> onFinished = {})
        : storage_(std::move(storage)), samples_(samples), onFinished_(std::move(onFinished))
    {
    }
    explicit BufferSource(std::vector<qint16> samples, std::function<void()> onFinished = {})
        : BufferSource(std::make_shared<const std::vector<qint16>>(std::move(samples)), std::move(onFinished))
    {
    }

    int read(std::span<qint16> buffer, int frameCount) override
    {
        const size_t at = position_.load();
        const size_t frames = std::min({size_t(frameCount), buffer.size() / 2, (samples_.size() - at) / 2});
        std::copy_n(samples_.begin() + qsizetype(at), frames * 2, buffer.begin());
        position_.store(at + frames * 2);
        if (frames > 0 && finished() && onFinished_)
            onFinished_();
        return int(frames);
    }

    // Every sample has been read.
    bool finished() const { return samples_.size() - position_.load() < 2; }

private:
    BufferSource(std::shared_ptr<const std::vector<qint16>> owned, std::function<void()> onFinished)
        : BufferSource(*owned, owned, std::move(onFinished))
    {
    }

    const std::shared_ptr<const void> storage_;
    const std::span<const qint16> samples_;
    const std::function<void()> onFinished_;
    std::atomic<size_t> position_{0};
};

} // namespace tw::tools
