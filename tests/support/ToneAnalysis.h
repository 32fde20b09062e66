#pragma once
// Measures of a recorded stretch of interleaved stereo 16-bit sound at 44.1 kHz: its level and
// its pitch. On a busy machine a recording may hold a dropout (a player that fell behind plays
// silence), so the tone's measures go by the median of many short pieces.

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace tw::test {

// Root mean square of the left channel, as a fraction of full scale: any sound at all raises it.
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
    return std::sqrt(sum / double(frames));
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The left channel's steady level: the median of the levels of 1024-frame pieces.
inline double toneLevel(std::span<const qint16> stereo)
{
    constexpr std::size_t piece = 2 * 1024;
    std::vector<double> levels;
    for (std::size_t at = 0; at + piece <= stereo.size(); at += piece)
        levels.push_back(leftLevel(stereo.subspan(at, piece)));
    return levels.empty() ? leftLevel(stereo) : median(std::move(levels));
}

// The left channel's frequency in Hz: from the median distance between its rising zero
// crossings, each placed between its two samples.
inline double leftFrequency(std::span<const qint16> stereo)
{
    const std::size_t frames = stereo.size() / 2;
    std::vector<double> periods;
    double previous = -1;
    for (std::size_t i = 1; i < frames; ++i) {
        const double a = stereo[2 * (i - 1)], b = stereo[2 * i];
        if (a < 0 && b >= 0) {
            const double at = double(i - 1) + a / (a - b);
            if (previous >= 0)
                periods.push_back(at - previous);
            previous = at;
        }
    }
    const double period = median(std::move(periods));
    return period > 0 ? 44100.0 / period : 0;
}

} // namespace tw::test
