#pragma once
// What the track list and its rows show, derived from the store on every draw: the header per
// section, the footer, the duration text, which rows offer removal and the rows' accessible
// names.
#include "spotify/SpotifyStoreTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

class SpotifyStore;

struct TrackListHeader {
    std::optional<QList<SpotifyImage>> images;
    QString symbol;   // the artwork's placeholder symbol
    QString title;
    QString subtitle; // drawn even when empty
    bool playEnabled = true;
};

// The header of a list; `playlists` is the store's list, whose copy of a playlist gives its
// song count first.
TrackListHeader trackListHeader(const SpotifyStoreTrackList &list, const QList<SpotifyPlaylist> &playlists);

// A playlist's subtitle: the owner's display name and "<count> songs", joined by " · ".
QString playlistSubtitle(const SpotifyPlaylist &playlist, const QList<SpotifyPlaylist> &playlists);

enum class TrackListFooter { none, progress, more };
TrackListFooter trackListFooter(const SpotifyStoreTrackList &list);

// "m:ss" from milliseconds, minutes unpadded: 185999 → "3:05", 3600000 → "60:00".
QString trackDurationText(qint64 durationMS);

// The playlist a row of this list offers removal from: the shown playlist when the user may
// edit it; none for albums, liked songs, search and playlists of others.
std::optional<SpotifyPlaylist> trackListRemovableFrom(const SpotifyStore &store, const SpotifyStoreTrackList &list);

// "Play <name> by <artists>" and "More for <name>".
QString trackPlayLabel(const SpotifyTrack &track);
QString trackMoreLabel(const SpotifyTrack &track);

// The leading column of a numbered row: the now-playing speaker, else the number (empty
// without one).
struct TrackLeading {
    bool speaker = false;
    QString number;
    friend bool operator==(const TrackLeading &, const TrackLeading &) = default;
};
TrackLeading trackLeading(const SpotifyStore &store, const SpotifyTrack &track, std::optional<int> number);

} // namespace tw
