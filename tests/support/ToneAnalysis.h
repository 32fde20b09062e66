#pragma once
// Measures of a recorded stretch of interleaved stereo 16-bit sound: its level and its pitch.

#include <QtGlobal>

#include <cmath>
#include <cstddef>
#include <span>

namespace tw::test {

// Root mean square of the left channel, as a fraction of full scale.
inline double leftLevel(std::span<const qint16> stereo)
{
    const std::size_t frames = stereo.size() / 2;
    if (frames == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = stereo[2 * i] / 32768.0;
        sum += s * s;
    }
    return std::sqrt(sum / frames);
}

// The left channel's frequency in Hz from its rising zero crossings, at 44.1 kHz.
inline double leftFrequency(std::span<const qint16> stereo)
{
    const std::size_t frames = stereo.size() / 2;
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * 44100.0 / double(last - first);
}

} // namespace tw::test
