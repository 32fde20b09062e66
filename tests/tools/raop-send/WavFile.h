#pragma once
// WavFile: the samples of a 16-bit stereo 44.1 kHz PCM WAV file, or why it is not one.

#include <QString>

#include <optional>
#include <vector>

namespace tw::tools {

struct WavFile {
    std::vector<qint16> samples; // interleaved left, right; host byte order
};

// Reads path; on failure returns none and sets *error to a sentence.
std::optional<WavFile> readWavFile(const QString &path, QString *error);

} // namespace tw::tools
