#pragma once
// ReceiverStatus and NowPlaying: one zone's state as the API reports it, in dB and display names.

#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/JSONValue.h"

#include <QString>

#include <optional>

namespace tw {

struct NowPlaying {
    std::optional<QString> playback;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> track;

    // Absent fields are left out.
    JSONValue toJSON() const;
    // Missing or null keys read as absent; a key of another type fails.
    static std::optional<NowPlaying> fromJSON(const JSONValue &value);
    bool operator==(const NowPlaying &other) const;
};

struct ReceiverStatus {
    ReceiverAPI::Zone zone = ReceiverAPI::Zone::main;
    ReceiverAPI::PowerState power = ReceiverAPI::PowerState::standby;
    double volumeDb = 0;
    bool mute = false;
    QString input;
    std::optional<QString> soundMode;
    std::optional<double> bass;
    std::optional<double> treble;
    std::optional<double> subwoofer;
    std::optional<NowPlaying> nowPlaying;

    // "zone", "power", "volumeDb", "mute", "input" always; the others only when present.
    JSONValue toJSON() const;
    // The five always-present keys must hold the right JSON type; the others may be missing
    // or null; unknown keys are ignored.
    static std::optional<ReceiverStatus> fromJSON(const JSONValue &value);
    // Field by field; numbers numerically (0 equals -0, not-a-number equals nothing).
    bool operator==(const ReceiverStatus &other) const;
};

} // namespace tw
