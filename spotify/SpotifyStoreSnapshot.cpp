// SpotifyStore: the playback snapshot of the receiver (with the playlist of its context and the
// next queued track), the now-playing track on any device, and the playback context key that
// tells whether a snapshot still belongs to the receiver's present situation.
#include "spotify/SpotifyStore.h"

#include "platform/Outcome.h"
#include "spotify/SpotifyStoreSnapshotParts.h"
#include "store/ReceiverStore.h"

namespace tw {

namespace {

const QString kNotAvailable = QStringLiteral("Not available");
const QString kNothingPlaying = QStringLiteral("Nothing playing");
const QString kElsewhere = QStringLiteral("Not playing on this receiver");
const QString kNoPlaylistContext = QStringLiteral("No playlist context");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The key is compared as a whole and not taken apart here. The receiver's own track and artist are
// part of it, so a song change outdates a snapshot. Absent values become empty text: no status at
// all gives the same fields as a zone that is off and reports no input.
QString SpotifyStore::playbackContextKey() const
{
    const AppSettings &settings = receiver_->settings();
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    const std::optional<PlayInfo> &info = receiver_->playInfo();
    const QStringList fields{
        settings.host(),
        settings.deviceID().value_or(QString()),
        rawValue(receiver_->selectedZone()),
        receiver_->networkName().value_or(QString()),
        status ? status->input.value_or(QString()) : QString(),
        flag(status && status->isOn()),
        info ? info->track.value_or(QString()) : QString(),
        info ? info->artist.value_or(QString()) : QString(),
        flag(isSignedIn()),
    };
    return fields.join(QLatin1Char('|'));
}

// Gathers everything in locals while requests are awaited and writes it at the end without
// suspending in between, so snapshot, playlist and next track appear together. The refreshing flag
// turns away a second call while one is under way.
QCoro::Task<void> SpotifyStore::refreshPlayback(CancelToken token)
{
    if (refreshingPlayback() || seeking())
        co_return;
    // Taken before the first request so that the end can tell whether a seek came in between.
    const qint64 revision = seekRevision();
    playback_.setRefreshingPlayback(true);
    if (!isSignedIn() || !zoneOnSpotify()) {
        clearPlayback();
        playback_.setRefreshingPlayback(false);
        co_return;
    }

    const Hold h = hold();
    const QString key = playbackContextKey();
    std::optional<SpotifyPlaybackState> snapshot;
    std::optional<SpotifyPlaylist> playlist;
    TimePoint stamp = now();
    QString playlistText;
    QString nextText;

    const Outcome<std::optional<SpotifyPlaybackState>> reply = co_await outcomeOf(h.service->playbackState());
    if (!h)
        co_return;
    // Merges a failed request and a reply without playback into one empty state. The failure
    // therefore has to be tested first, or an error would read as "Nothing playing".
    const std::optional<SpotifyPlaybackState> state = reply.value ? *reply.value : std::nullopt;
    if (reply.failure) {
        playlistText = QStringLiteral("Playback unavailable");
        nextText = kNotAvailable;
    } else if (!state) {
        playlistText = nextText = kNothingPlaying;
    } else if (!state->device || !isReceiverDevice(*state->device) || !state->device->isActive) {
        playlistText = nextText = kElsewhere;
    } else {
        snapshot = state;
        // Taken as soon as the playback reply is in, because the playlist and queue requests take
        // time and seekUnavailableReason measures the snapshot's age from this stamp.
        stamp = now();
        playlistText = kNoPlaylistContext;
        if (const std::optional<QString> id = state->context ? state->context->playlistID() : std::nullopt) {
            // A playlist that fails to load costs only its own text; the snapshot and the queue
            // are still handled.
            const Outcome<SpotifyPlaylist> loaded = co_await outcomeOf(h.service->playlist(*id));
            if (!h)
                co_return;
            playlist = loaded.value;
            if (!playlist)
                playlistText = QStringLiteral("Playlist unavailable");
        }
        const Outcome<SpotifyQueue> queue = co_await outcomeOf(h.service->queue());
        if (!h)
            co_return;
        nextText = queue.value ? nextTrackText(*snapshot, *queue.value) : kNotAvailable;
    }

    // The replies describe the situation at the time of `key`. If that has passed, the older
    // snapshot is cleared too instead of being left on show.
    if (token.isCancelled() || !isSignedIn() || !zoneOnSpotify() || playbackContextKey() != key) {
        clearPlayback();
        playback_.setRefreshingPlayback(false);
        co_return;
    }
    // seeking() alone would miss a seek that began and ended during the requests. The changed
    // revision catches it, so the position read before the seek does not overwrite the confirmed
    // one.
    if (seeking() || seekRevision() != revision) {
        // A seek started or a preview was dropped meanwhile: the earlier snapshot stays.
        playback_.setRefreshingPlayback(false);
        co_return;
    }
    // Has to run before setPlayback, since afterwards both sides would be the same. A refresh that
    // finds the same track and device leaves a drag in progress alone.
    if (snapshotTrackURI(playback()) != snapshotTrackURI(snapshot)
        || snapshotDeviceID(playback()) != snapshotDeviceID(snapshot))
        cancelSeekPreview();
    // After a failure, or when playback is elsewhere, `snapshot` is still empty, so this removes
    // the old one while the texts below say why.
    playback_.setPlayback(snapshot);
    playback_.setPlaybackReceivedAt(stamp);
    playback_.setPlaybackContext(key);
    playback_.setCurrentPlaylist(playlist);
    playback_.setPlaylistStatus(playlistText);
    playback_.setUpNext(nextText);
    playback_.setRefreshingPlayback(false);
}

// The queue comes from a later request than the snapshot, so the song may have changed in between:
// with A in the snapshot and B current in the queue, the entry after B is not shown as following
// A. The comparison is skipped when either track is unknown.
QString SpotifyStore::nextTrackText(const SpotifyPlaybackState &snapshot, const SpotifyQueue &queue)
{
    const SpotifyTrack *playing = snapshotTrack(snapshot);
    const std::optional<SpotifyTrack> current =
        queue.currentlyPlaying ? queue.currentlyPlaying->value : std::nullopt;
    if (playing && current && playing->uri != current->uri)
        return QStringLiteral("Updating…"); // the queue describes another moment
    if (queue.queue.isEmpty())
        return QStringLiteral("Queue is empty");
    const std::optional<SpotifyTrack> &next = queue.queue.first().value;
    return next ? next->name : kNotAvailable;
}

void SpotifyStore::clearPlayback()
{
    playback_.clear(isSignedIn());
}

// Unlike refreshPlayback this does not ask for an active device, so endSeekChanged keeps a read in
// which the receiver's device has become inactive.
std::optional<SpotifyPlaybackState> SpotifyStore::receiverPlaybackOnly(const SpotifyPlaybackState &state) const
{
    if (state.device && isReceiverDevice(*state.device))
        return state;
    return std::nullopt;
}

// The new revision is taken even when signed out, so an earlier load that is still waiting finds
// itself outdated and writes nothing.
QCoro::Task<void> SpotifyStore::loadNowPlaying(CancelToken token)
{
    const qint64 revision = playback_.beginNowPlayingLoad();
    if (!isSignedIn()) {
        playback_.setNowPlaying(std::nullopt);
        playback_.setNowPlayingSaved(std::nullopt);
        co_return;
    }
    const Hold h = hold();
    const auto stillLatest = [&] {
        return !token.isCancelled() && isSignedIn() && nowPlayingRevision() == revision;
    };

    const Outcome<std::optional<SpotifyPlaybackState>> reply = co_await outcomeOf(h.service->playbackState());
    if (!h || !stillLatest())
        co_return;
    // Stays empty when the request failed, so an error clears the now-playing track just as
    // silence does.
    std::optional<SpotifyTrack> track;
    if (reply.value && *reply.value)
        track = snapshotTrack(**reply.value) ? std::optional(*snapshotTrack(**reply.value)) : std::nullopt;
    playback_.setNowPlaying(track);
    // Cleared before the next request, or the previous track's saved mark would stand beside the
    // new track until the answer arrives.
    playback_.setNowPlayingSaved(std::nullopt);
    if (!track)
        co_return;

    const Outcome<bool> saved = co_await outcomeOf(h.service->isSaved(track->uri));
    if (!h || !stillLatest())
        co_return;
    // A failed request leaves the value absent, which keeps "unknown" apart from "not saved".
    playback_.setNowPlayingSaved(saved.value);
}

} // namespace tw
