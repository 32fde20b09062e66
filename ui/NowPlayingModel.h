#pragma once
// What the now-playing panel shows for the selected zone: the header texts, the artwork
// tile's choice, the mode of the controls, the transport's state and the key of the Spotify
// polling task. Derived afresh from the stores; the panel keeps nothing of its own.
#include "receiver/Zone.h"
#include "ui/MacAudioPresentation.h"

#include <QString>

#include <optional>

namespace tw {

class ReceiverStore;
class SpotifyStore;

enum class NowPlayingMode { macAudio, handoff, transport };

struct NowPlayingState {
    bool on = false;
    bool showsReceiverPlayInfo = false;
    bool showsAlbumArt = false;
    QString headerLabel;
    QString title;
    QString subtitle;
    QString inputName;
    QString inputSymbol;
    QString pollingKey;
    std::optional<MacAudioPresentation> presentation;
    NowPlayingMode mode = NowPlayingMode::transport;
    bool transportEnabled = false;
    bool playing = false;
    QString handoffHelp;

    QString playSymbol() const { return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"); }
    QString playLabel() const { return playing ? QStringLiteral("Pause") : QStringLiteral("Play"); }

    friend bool operator==(const NowPlayingState &, const NowPlayingState &) = default;
};

// spotify may be null (no Spotify store: no Spotify row, no polling).
NowPlayingState nowPlayingState(const ReceiverStore &store, const SpotifyStore *spotify);

// The receiver's name for a zone: its own text, else "Main" or "Zone 2".
QString zoneDisplayName(const ReceiverStore &store, Zone zone);

} // namespace tw
