#pragma once
// What the user sees of the computer-audio session: a short label, a title, a subtitle, the
// buttons to offer and whether to offer the desktop's sound settings. Built afresh from the
// forwarder and the selected zone whenever a view draws; never stored.
#include "macaudio/MacAudioForwarder.h"

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

#include <functional>
#include <optional>

namespace tw {

class ReceiverStore;
class ShownRefresh;

// What the presentation is built from: the forwarder's observed state and the selected zone.
struct MacAudioFacts {
    MacAudioForwarder::State state;
    std::optional<QString> note;
    std::optional<QString> receiverName;
    std::optional<double> playbackLatency;
    bool noSignal = false;
    qsizetype reconnectAttempts = 3;
    bool supported = true;
    bool zoneOnAirPlay = false;
    std::optional<QString> networkName;

    static MacAudioFacts of(const ReceiverStore &store);
};

struct MacAudioPresentation {
    enum class Action { stop, retry, start };

    QString label;
    QString title;
    QString subtitle;
    QList<Action> actions;
    bool offersSoundSettings = false;

    // Absent while no session runs and the zone is not on its AirPlay input.
    static std::optional<MacAudioPresentation> make(const MacAudioFacts &facts);
    static std::optional<MacAudioPresentation> make(const ReceiverStore &store) { return make(MacAudioFacts::of(store)); }

    static QString actionText(Action action);
    // The symbol of the large buttons.
    static QString actionSymbol(Action action);

    friend bool operator==(const MacAudioPresentation &, const MacAudioPresentation &) = default;
};

inline const QString kSoundSettingsText = QStringLiteral("Sound Settings…");
inline const QString kSoundSettingsSymbol = QStringLiteral("speaker.wave.2");
inline const QString kSoundSettingsHelp =
    QStringLiteral("Your desktop can send all audio to an AirPlay receiver: Sound Settings → Output");
inline const QString kMacAudioStopNote = QStringLiteral("Stopped. The receiver is still on AirPlay.");

// Stop ends the session at once with its note; retry and start ask the store to start one.
void performMacAudioAction(ReceiverStore &store, MacAudioPresentation::Action action);
// Opens the desktop's sound settings, except in a mock or test launch.
void openSoundSettings(const ReceiverStore &store);

// Refreshes view when anything the presentation reads changes, as watchStore does: only
// while the view is shown.
// A view that hides itself while there is nothing to show follows while its container is shown.
ShownRefresh *watchMacAudio(ReceiverStore &store, QWidget *view, std::function<void()> refresh,
                            bool hidesItself = false);

} // namespace tw
