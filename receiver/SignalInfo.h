#pragma once
// Reply of <zone>/getSignalInfo: the audio signal the zone is decoding.

#include <QString>

#include <optional>

namespace tw {

struct SignalInfo {
    struct Audio {
        std::optional<qint64> error; // absent or 0: the signal is valid
        std::optional<QString> format; // "PCM", "Dolby Atmos", "DTS:X", ...
        std::optional<QString> fs;     // sampling rate, "48 kHz"
        std::optional<QString> bit;    // bit depth, "24 bit"
        std::optional<qint64> bitrate;

        friend bool operator==(const Audio &, const Audio &) = default;
    };

    std::optional<qint64> responseCode;
    std::optional<Audio> audio;

    // True with an error-free audio part whose format is a real text (not a placeholder).
    bool hasUsableSignal() const;
    // The trimmed sampling-rate / bit-depth text of a usable signal; absent for placeholders.
    std::optional<QString> sampleRateText() const;
    std::optional<QString> bitDepthText() const;

    // One of the built-in sample replies: "dtsx", "atmos", any other name gives PCM.
    static SignalInfo sample(const QString &name);

    friend bool operator==(const SignalInfo &, const SignalInfo &) = default;
};

// True for texts that mean "no value" ("", "---", "0") once trimmed.
bool isSignalPlaceholder(const QString &text);

} // namespace tw
