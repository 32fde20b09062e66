#pragma once
// Reply of <zone>/getStatus.

#include <QString>

#include <optional>

namespace tw {

struct ToneControl {
    std::optional<QString> mode;
    std::optional<qint64> bass;
    std::optional<qint64> treble;

    friend bool operator==(const ToneControl &, const ToneControl &) = default;
};

struct ActualVolume {
    std::optional<QString> mode; // "db" when the value is in dB
    std::optional<double> value;
    std::optional<QString> unit;

    friend bool operator==(const ActualVolume &, const ActualVolume &) = default;
};

struct ZoneStatus {
    std::optional<qint64> responseCode;
    std::optional<QString> power;
    std::optional<qint64> volume; // the raw volume step
    std::optional<bool> mute;
    std::optional<qint64> maxVolume;
    std::optional<QString> input;
    std::optional<QString> inputText;
    std::optional<QString> soundProgram;
    std::optional<bool> pureDirect;
    std::optional<bool> enhancer;
    std::optional<ToneControl> toneControl;
    std::optional<qint64> dialogueLevel;
    std::optional<qint64> subwooferVolume;
    std::optional<ActualVolume> actualVolume;
    std::optional<bool> extraBass;
    std::optional<bool> surroundAi;

    friend bool operator==(const ZoneStatus &, const ZoneStatus &) = default;
};

} // namespace tw
