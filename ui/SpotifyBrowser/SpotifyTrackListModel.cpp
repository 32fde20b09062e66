/*
 * Turns a store track list and its songs into the plain values that the header, the footer and the
 * rows draw. The functions keep no state, so callers can run them again after each store change.
 * trackListHeader chooses by the kind of section and leaves the text under a playlist's title to
 * playlistSubtitle, while the removal offer and the leading column put their question to the
 * store.
 */
#include "ui/SpotifyBrowser/SpotifyTrackListModel.h"

#include "spotify/SpotifyStore.h"

#include <QCoreApplication>
#include <QStringList>

namespace tw {

namespace {
QString songsText(qint64 count)
{
    // Never made singular: "1 songs".
    return QCoreApplication::translate("SpotifyTrackList", "%1 songs").arg(count);
}
} // namespace

QString playlistSubtitle(const SpotifyPlaylist &playlist, const QList<SpotifyPlaylist> &playlists)
{
    QStringList parts;
    if (playlist.owner && playlist.owner->displayName)
        parts << *playlist.owner->displayName;
    // The store's copy wins over the section's: with 12 there and 10 in the section the text reads
    // "12 songs". A held copy without a total is passed over, leaving the section's own.
    std::optional<qint64> total;
    for (const SpotifyPlaylist &held : playlists) {
        if (held.id == playlist.id && held.total) {
            total = held.total;
            break;
        }
    }
    if (!total)
        total = playlist.total;
    if (total)
        parts << songsText(*total);
    // The separator appears only between two parts; with neither an owner name nor a total the
    // subtitle is empty.
    return parts.join(QStringLiteral(" · "));
}

TrackListHeader trackListHeader(const SpotifyStoreTrackList &list, const QList<SpotifyPlaylist> &playlists)
{
    TrackListHeader header;
    header.symbol = QStringLiteral("music.note.list");
    if (const SpotifyPlaylist *playlist = list.section.playlist()) {
        header.images = playlist->images;
        header.title = playlist->name;
        header.subtitle = playlistSubtitle(*playlist, playlists);
    } else if (const SpotifyAlbum *album = list.section.album()) {
        header.images = album->images;
        header.symbol = QStringLiteral("square.stack");
        header.title = album->name;
        header.subtitle = album->artistNames();
    } else if (list.section.isLiked()) {
        header.symbol = QStringLiteral("heart.fill");
        header.title = QCoreApplication::translate("SpotifyTrackList", "Liked Songs");
        header.subtitle = songsText(list.tracks.size());
        // Of the three kinds only this one can switch Play off; the others keep the default, even
        // with no songs in the list.
        header.playEnabled = !list.tracks.isEmpty();
    }
    return header;
}

TrackListFooter trackListFooter(const SpotifyStoreTrackList &list)
{
    // Loading is tested first, so "More" is not offered while a page is on its way.
    if (list.loading)
        return TrackListFooter::progress;
    return list.nextOffset ? TrackListFooter::more : TrackListFooter::none;
}

QString trackDurationText(qint64 durationMS)
{
    // Both divisions drop the remainder, so time is never rounded up: 59999 gives "0:59".
    const qint64 minutes = durationMS / 60000;
    const qint64 seconds = (durationMS / 1000) % 60;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
}

std::optional<SpotifyPlaylist> trackListRemovableFrom(const SpotifyStore &store, const SpotifyStoreTrackList &list)
{
    const SpotifyPlaylist *playlist = list.section.playlist();
    if (playlist && store.canEdit(*playlist))
        return *playlist;
    return std::nullopt;
}

QString trackPlayLabel(const SpotifyTrack &track)
{
    return QCoreApplication::translate("SpotifyTrackList", "Play %1 by %2").arg(track.name, track.artistNames());
}

QString trackMoreLabel(const SpotifyTrack &track)
{
    return QCoreApplication::translate("SpotifyTrackList", "More for %1").arg(track.name);
}

TrackLeading trackLeading(const SpotifyStore &store, const SpotifyTrack &track, std::optional<int> number)
{
    if (store.isNowPlaying(track))
        return {true, {}};
    return {false, number ? QString::number(*number) : QString()};
}

} // namespace tw
