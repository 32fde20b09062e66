// SpotifyStore: edits of the user's library (Liked Songs, new playlists, adding and removing
// tracks) with the cached lists kept in step, and which playlists the user may edit.
#include "spotify/SpotifyStore.h"

#include "platform/Outcome.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace tw {

bool SpotifyStore::canEdit(const SpotifyPlaylist &playlist) const
{
    if (playlist.collaborative == true)
        return true;
    const std::optional<QString> user = service_->userID();
    return user && playlist.owner && playlist.owner->id == *user;
}

QList<SpotifyPlaylist> SpotifyStore::editablePlaylists() const
{
    QList<SpotifyPlaylist> editable;
    std::copy_if(playlists_.cbegin(), playlists_.cend(), std::back_inserter(editable),
                 [this](const SpotifyPlaylist &playlist) { return canEdit(playlist); });
    return editable;
}

bool SpotifyStore::isNowPlaying(const SpotifyTrack &track) const
{
    return isSignedIn_ && nowPlaying_ && nowPlaying_->uri == track.uri;
}

QCoro::Task<void> SpotifyStore::toggleNowPlayingSaved()
{
    if (!nowPlaying_ || !nowPlayingSaved_)
        co_return;
    const bool wasSaved = *nowPlayingSaved_;
    const Hold h = hold();
    const Failure failure = co_await failureOf(h.service->setSaved(nowPlaying_->uri, !wasSaved));
    if (!h)
        co_return;
    if (failure) {
        reportError(failure);
        co_return;
    }
    setNowPlayingSaved(!wasSaved);
    if (trackList_ && trackList_->section.isLiked())
        co_await loadTracks(true);
}

QCoro::Task<std::optional<SpotifyPlaylist>> SpotifyStore::createPlaylist(QString name)
{
    const QString trimmed = unicode::trimmedWhiteSpaceAndNewlines(name);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const Hold h = hold();
    const Outcome<SpotifyPlaylist> reply = co_await outcomeOf(h.service->createPlaylist(trimmed));
    if (!h)
        co_return std::nullopt;
    if (!reply.value) {
        reportError(reply.failure);
        co_return std::nullopt;
    }
    setPlaylists(QList<SpotifyPlaylist>{*reply.value} + playlists_);
    setMessage(QStringLiteral("Made ") + reply.value->name + QStringLiteral("."));
    co_return reply.value;
}

QCoro::Task<void> SpotifyStore::addTrack(SpotifyTrack track, SpotifyPlaylist playlist)
{
    const QList<QString> uris{track.uri};
    const Hold h = hold();
    const Failure failure = co_await failureOf(h.service->addToPlaylist(playlist.id, uris));
    if (!h)
        co_return;
    if (failure) {
        reportError(failure);
        co_return;
    }
    setMessage(QStringLiteral("Added ") + track.name + QStringLiteral(" to ") + playlist.name + QStringLiteral("."));
    adjustPlaylistTotal(playlist.id, +1);
    if (trackListShowsPlaylist(playlist))
        co_await loadTracks(true);
}

QCoro::Task<void> SpotifyStore::removeTrack(SpotifyTrack track, SpotifyPlaylist playlist)
{
    const QList<QString> uris{track.uri};
    const Hold h = hold();
    const Failure failure = co_await failureOf(h.service->removeFromPlaylist(playlist.id, uris));
    if (!h)
        co_return;
    if (failure) {
        reportError(failure);
        co_return;
    }
    // Only the playlist the track left loses its rows; another list keeps its copy.
    if (trackListShowsPlaylist(playlist))
        removeTracksInPlace(track.uri);
    adjustPlaylistTotal(playlist.id, -1);
    setMessage(QStringLiteral("Removed ") + track.name + QStringLiteral("."));
}

void SpotifyStore::adjustPlaylistTotal(const QString &playlistID, qint64 change)
{
    QList<SpotifyPlaylist> changed = playlists_;
    const auto it = std::find_if(changed.begin(), changed.end(),
                                 [&playlistID](const SpotifyPlaylist &playlist) { return playlist.id == playlistID; });
    if (it == changed.end())
        return;
    it->total = std::max<qint64>(0, it->total.value_or(0) + change);
    setPlaylists(changed);
}

bool SpotifyStore::trackListShowsPlaylist(const SpotifyPlaylist &playlist) const
{
    const SpotifyPlaylist *shown = trackList_ ? trackList_->section.playlist() : nullptr;
    return shown && shown->id == playlist.id;
}

} // namespace tw
