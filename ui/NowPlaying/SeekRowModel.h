#pragma once
// The now-playing panel's position row: where playback is, how long the track is, the seek
// slider's range and value, the two time texts, and the message under them. Built once a
// second from what the stores report (SeekInputs), so tests read it without a window.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tw {

// The step of the arrow keys and of a screen reader's increase and decrease, in ms.
inline constexpr qint64 kSeekNudgeMS = 5000;
inline const QString kSeekUnavailableForSource = QStringLiteral("Seeking unavailable for this source");
inline const QString kSeekHelp = QStringLiteral("Drag to seek on this receiver");
inline const QString kSeekHint = QStringLiteral("Adjust the song position");

struct SeekInputs {
    bool spotifyPresent = false;
    // Spotify's playback on the receiver (only read while spotifyPresent).
    bool hasCurrentPlayback = false;
    qint64 spotifyDurationMS = 0;
    double spotifyPositionMS = 0;
    std::optional<QString> unavailableReason;
    std::optional<QString> seekMessage;
    // The receiver's own network playback.
    bool showsReceiverPlayInfo = false;
    std::optional<qint64> receiverTotalSeconds;
    std::optional<qint64> receiverPositionSeconds;
};

struct SeekRowState {
    enum class Message { none, seekMessage, reason };

    bool spotifyMode = false;
    std::optional<qint64> position; // whole seconds
    qint64 duration = 0;            // whole seconds
    QString reason;
    qint64 sliderMaximum = 1;       // ms, never below 1
    qint64 sliderValue = 0;         // ms
    bool enabled = false;
    QString elapsed;
    QString total;
    QString accessibleValue;        // "2:05 of 4:10"
    QString hint;                   // what a screen reader adds: how to use it, or why it cannot be used
    // What a screen reader is told beside the name: the value text, then the hint
    // ("2:05 of 4:10. Seeking unavailable in standby").
    QString accessibleDescription;
    QString help;                   // tooltip
    Message messageKind = Message::none;
    QString message;

    friend bool operator==(const SeekRowState &, const SeekRowState &) = default;
};

SeekRowState seekRowState(const SeekInputs &inputs);

// "%d:%02d" of minutes and seconds (minutes are not folded into hours); "–:––" when absent.
QString playTimeText(std::optional<qint64> seconds);

} // namespace tw
