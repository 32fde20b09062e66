#pragma once
// Reply of netusb/getPlayInfo: what the network source is playing.

#include "receiver/PlaybackAction.h"

#include <QString>

#include <optional>

namespace tw {

struct PlayInfo {
    std::optional<qint64> responseCode;
    std::optional<QString> input;
    std::optional<QString> playback;
    std::optional<qint64> playTime;  // seconds
    std::optional<qint64> totalTime; // seconds
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> track;
    std::optional<QString> albumartUrl; // a path on the receiver or an absolute URL
    std::optional<qint64> albumartId;

    // True when the track, or else the artist, is a non-empty text.
    bool hasContent() const;
    // The source plays; it stopped (a pause is neither).
    bool isPlaying() const;
    bool isStopped() const;
    // What the receiver reports after the play or pause command.
    void setPlaying(bool playing);
    // The source is the input id.
    bool isFromInput(const QString &id) const { return input == id; }

    friend bool operator==(const PlayInfo &, const PlayInfo &) = default;
};

} // namespace tw
