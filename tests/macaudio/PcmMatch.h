#pragma once
// A test tone, and finding it bit for bit in what a receiver played.

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <vector>

namespace tw::test {

// frames of interleaved stereo: two sines with a pseudo-random ripple, so every frame differs
// from its neighbours and no frame is silent.
inline std::vector<qint16> testTone(int frames)
{
    std::vector<qint16> samples(size_t(frames) * 2);
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const int ripple = int(noise >> 24) - 128;
        samples[size_t(2 * i)] = qint16(9000 * std::sin(2 * M_PI * 440 * i / 44100.0) + ripple + 300);
        samples[size_t(2 * i + 1)] = qint16(9000 * std::sin(2 * M_PI * 660 * i / 44100.0) - ripple - 300);
    }
    return samples;
}

// Little-endian PCM bytes as samples.
inline std::vector<qint16> samplesOf(const QByteArray &pcm)
{
    std::vector<qint16> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return out;
}

struct ToneMatch {
    qsizetype offsetFrames = 0;    // where the tone starts in the capture
    qsizetype mismatchedFrames = 0; // frames that differ, over the whole tone
};

// Aligns tone in capture by cross-correlation around its first sound (louder than a receiver's
// dithered silence), then compares every frame. None when the capture holds no sound or not
// all of the tone yet.
inline std::optional<ToneMatch> matchTone(const std::vector<qint16> &capture, const std::vector<qint16> &tone)
{
    const qsizetype captureFrames = qsizetype(capture.size() / 2);
    const qsizetype toneFrames = qsizetype(tone.size() / 2);
    qsizetype firstSound = 0;
    constexpr int kDither = 16;
    while (firstSound < captureFrames && std::abs(capture[size_t(2 * firstSound)]) < kDither
           && std::abs(capture[size_t(2 * firstSound + 1)]) < kDither)
        ++firstSound;
    if (firstSound == captureFrames)
        return std::nullopt;
    constexpr qsizetype window = 1024;
    constexpr qsizetype reach = 2048;
    double best = -1;
    qsizetype bestOffset = -1;
    for (qsizetype lag = std::max<qsizetype>(0, firstSound - reach); lag <= firstSound + reach; ++lag) {
        if (lag + window > captureFrames)
            break;
        double sum = 0;
        for (qsizetype i = 0; i < window * 2; ++i)
            sum += double(capture[size_t(lag * 2 + i)]) * double(tone[size_t(i)]);
        if (sum > best)
            best = sum, bestOffset = lag;
    }
    if (bestOffset < 0 || bestOffset + toneFrames > captureFrames)
        return std::nullopt;
    ToneMatch match{bestOffset, 0};
    for (qsizetype i = 0; i < toneFrames; ++i)
        if (capture[size_t(2 * (bestOffset + i))] != tone[size_t(2 * i)]
            || capture[size_t(2 * (bestOffset + i) + 1)] != tone[size_t(2 * i + 1)])
            ++match.mismatchedFrames;
    return match;
}

} // namespace tw::test
