#pragma once
// WavFile: the samples of a 16-bit stereo 44.1 kHz PCM WAV file, or why it is not one.

#include <QString>

#include <memory>
#include <optional>
#include <span>

namespace tw::tools {

struct WavFile {
    std::span<const qint16> samples; // interleaved left, right; host byte order
    std::shared_ptr<const void> storage; // keeps samples readable: the file's mapping or a copy
};

// Reads path (mapped where it can be, so that its sound is neither copied nor converted on a
// little-endian host); on failure returns none and sets *error to a sentence.
std::optional<WavFile> readWavFile(const QString &path, QString *error);

} // namespace tw::tools
