#pragma once
// Reply of <zone>/getStatus.

#include "receiver/PowerState.h"

#include <QString>

#include <optional>

namespace tw {

struct ToneControl {
    std::optional<QString> mode;
    std::optional<qint64> bass;
    std::optional<qint64> treble;

    friend bool operator==(const ToneControl &, const ToneControl &) = default;
};

// The input of the receiver's Spotify Connect player.
inline constexpr auto kSpotifyInputID = "spotify";

struct ActualVolume {
    std::optional<QString> mode; // "db" when the value is in dB
    std::optional<double> value;
    std::optional<QString> unit;

    // A value in dB, as the receiver reports one.
    static ActualVolume decibels(double dB);
    // The value is in dB.
    bool isDecibels() const;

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

    // The zone is switched on (standby or an unknown power is off).
    bool isOn() const;
    // The zone listens to the input id.
    bool isOnInput(const QString &id) const;
    // The zone is on and listens to the input id.
    bool isOnWithInput(const QString &id) const { return isOn() && isOnInput(id); }
    // The zone is on and listens to the receiver's Spotify player.
    bool isOnSpotify() const { return isOnWithInput(QLatin1String(kSpotifyInputID)); }
    // The power as the receiver reports it after the command that sets state (on or standby).
    void setPowerState(PowerState state);

    friend bool operator==(const ZoneStatus &, const ZoneStatus &) = default;
};

} // namespace tw
