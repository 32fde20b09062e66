#pragma once
// RAOPAudioSource: anything an AirPlay session pulls PCM frames from.

#include <QtGlobal>

#include <span>

namespace tw {

class RAOPAudioSource {
public:
    virtual ~RAOPAudioSource() = default;

    // Fills up to frameCount frames of interleaved stereo signed 16-bit samples (44 100 frames
    // a second, host byte order) from the start of buffer and returns the frames written
    // (0 to frameCount); the caller fills the rest with silence. Runs on the session's audio
    // thread and must never wait for the main thread.
    virtual int read(std::span<qint16> buffer, int frameCount) = 0;
};

} // namespace tw
