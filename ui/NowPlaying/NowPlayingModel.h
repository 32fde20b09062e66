#pragma once
// What the now-playing panel shows for the selected zone: the header texts, the artwork
// tile's choice, the mode of the controls, the transport's state and the key of the Spotify
// polling task. Derived afresh from the stores; the panel keeps nothing of its own.
#include "receiver/Zone.h"
#include "ui/NowPlaying/MacAudioPresentation.h"

#include <QString>

#include <optional>

namespace tw {

class ReceiverStore;
class SpotifyStore;

enum class NowPlayingMode { macAudio, handoff, transport };

// The Spotify pieces of the panel; all hidden without a Spotify store.
struct SpotifyControlsState {
    bool upNextShown = false;
    QString upNextText; // "Up Next: " and the next track
    QString upNextHelp;
    bool playlistShown = false;
    bool menuAvailable = false; // else the playlist control is a status text
    bool menuEnabled = false;
    QString playlistText;       // "Playlist: " and the name or the status
    QString playlistAccessible;
    QString playOnName;
    bool messageShown = false;
    QString message;

    friend bool operator==(const SpotifyControlsState &, const SpotifyControlsState &) = default;
};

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
    QString transportReason; // why the transport buttons cannot act; empty while they can
    bool playing = false;
    QString handoffHelp;
    SpotifyControlsState spotify;

    QString playSymbol() const { return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"); }
    QString playLabel() const { return playing ? QStringLiteral("Pause") : QStringLiteral("Play"); }

    friend bool operator==(const NowPlayingState &, const NowPlayingState &) = default;
};

inline const QString kTransportUnavailableInStandby = QStringLiteral("Playback controls unavailable in standby");
inline const QString kTransportUnavailableForInput = QStringLiteral("Playback controls unavailable for this input");

// One entry of the playlist menu.
struct PlaylistMenuItem {
    enum class Kind { heading, playlist, more, empty, browse };
    Kind kind = Kind::heading;
    QString text;
    QString uri; // a playlist's

    friend bool operator==(const PlaylistMenuItem &, const PlaylistMenuItem &) = default;
};

// "Play on: " the device, the user's playlists, "More Playlists…" while more are to load,
// "No playlists available" while none are, and "Browse Playlists…".
QList<PlaylistMenuItem> playlistMenuItems(const SpotifyStore &spotify, const QString &playOnName);

// spotify may be null (no Spotify store: no Spotify row, no polling).
NowPlayingState nowPlayingState(const ReceiverStore &store, const SpotifyStore *spotify);

// The receiver's name for a zone: its own text, else "Main" or "Zone 2".
QString zoneDisplayName(const ReceiverStore &store, Zone zone);

} // namespace tw
