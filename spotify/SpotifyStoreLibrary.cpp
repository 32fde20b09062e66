// SpotifyStore: edits of the user's library (Liked Songs, new playlists, adding and removing
// tracks) with the cached lists kept in step, and which playlists the user may edit.
#include "spotify/SpotifyStore.h"

#include "platform/Outcome.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace tw {

// A collaborative playlist is editable whoever owns it. Otherwise both the user's id and the owner
// must be known and equal; if either is missing, the answer is no.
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
    // The result is a separate list in the order of the cached playlists.
    std::copy_if(playlists().cbegin(), playlists().cend(), std::back_inserter(editable),
                 [this](const SpotifyPlaylist &playlist) { return canEdit(playlist); });
    return editable;
}

bool SpotifyStore::isNowPlaying(const SpotifyTrack &track) const
{
    return isSignedIn() && nowPlaying() && nowPlaying()->uri == track.uri;
}

QCoro::Task<void> SpotifyStore::toggleNowPlayingSaved()
{
    // While the saved state is unknown there is no opposite to ask for, so no request is made.
    if (!nowPlaying() || !nowPlayingSaved())
        co_return;
    // The old state is read once before the wait, so the request and the later write agree even if
    // the field changes meanwhile.
    const bool wasSaved = *nowPlayingSaved();
    // After each wait `h` is tested before the store's members are used again; a new co_await in
    // these methods needs the same test.
    const Hold h = hold();
    const Failure failure = co_await failureOf(h.service->setSaved(nowPlaying()->uri, !wasSaved));
    if (!h)
        co_return;
    if (failure) {
        reportError(failure);
        co_return;
    }
    playback_.setNowPlayingSaved(!wasSaved);
    // An open Liked Songs list has just gained or lost this track, so it is loaded again.
    if (trackList() && trackList()->section.isLiked())
        co_await loadTracks(true);
}

QCoro::Task<std::optional<SpotifyPlaylist>> SpotifyStore::createPlaylist(QString name)
{
    const QString trimmed = unicode::trimmedWhiteSpaceAndNewlines(name);
    // A name of nothing but white space ends here, without a request or a message.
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
    // The new playlist goes to the front of the cached list, which spares a reload.
    browsing_.setPlaylists(QList<SpotifyPlaylist>{*reply.value} + playlists());
    browsing_.setMessage(QStringLiteral("Made ") + reply.value->name + QStringLiteral("."));
    co_return reply.value;
}

// Track and playlist are taken by value because a coroutine keeps its own copies across a wait,
// while a reference could outlive what it refers to.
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
    browsing_.setMessage(QStringLiteral("Added ") + track.name + QStringLiteral(" to ") + playlist.name + QStringLiteral("."));
    // The cached count moves at once, for example from 12 to 13, whereas the rows are reloaded
    // only if this playlist is the one open.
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
    // The cached rows and count are touched only after the service has accepted the removal, so a
    // failure leaves them as they were.
    if (failure) {
        reportError(failure);
        co_return;
    }
    // Only the playlist the track left loses its rows; another list keeps its copy.
    if (trackListShowsPlaylist(playlist))
        removeTracksInPlace(track.uri);
    adjustPlaylistTotal(playlist.id, -1);
    browsing_.setMessage(QStringLiteral("Removed ") + track.name + QStringLiteral("."));
}

} // namespace tw
