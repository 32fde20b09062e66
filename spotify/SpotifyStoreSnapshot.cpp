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
        flag(isSignedIn_),
    };
    return fields.join(QLatin1Char('|'));
}

QCoro::Task<void> SpotifyStore::refreshPlayback(CancelToken token)
{
    if (refreshingPlayback_ || seeking_)
        co_return;
    const qint64 revision = seekRevision_;
    refreshingPlayback_ = true;
    if (!isSignedIn_ || !zoneOnSpotify()) {
        clearPlayback();
        refreshingPlayback_ = false;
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
        stamp = now();
        playlistText = kNoPlaylistContext;
        if (const std::optional<QString> id = state->context ? state->context->playlistID() : std::nullopt) {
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

    if (token.isCancelled() || !isSignedIn_ || !zoneOnSpotify() || playbackContextKey() != key) {
        clearPlayback();
        refreshingPlayback_ = false;
        co_return;
    }
    if (seeking_ || seekRevision_ != revision) {
        // A seek started or a preview was dropped meanwhile: the earlier snapshot stays.
        refreshingPlayback_ = false;
        co_return;
    }
    if (snapshotTrackURI(playback_) != snapshotTrackURI(snapshot)
        || snapshotDeviceID(playback_) != snapshotDeviceID(snapshot))
        cancelSeekPreview();
    setPlayback(snapshot);
    setPlaybackReceivedAt(stamp);
    setPlaybackContext(key);
    setCurrentPlaylist(playlist);
    setPlaylistStatus(playlistText);
    setUpNext(nextText);
    refreshingPlayback_ = false;
}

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
    setPlayback(std::nullopt);
    cancelSeekPreview();
    setCurrentPlaylist(std::nullopt);
    setPlaylistStatus(std::nullopt);
    setUpNext(isSignedIn_ ? kNotAvailable : QStringLiteral("Sign in to Spotify"));
}

std::optional<SpotifyPlaybackState> SpotifyStore::receiverPlaybackOnly(const SpotifyPlaybackState &state) const
{
    if (state.device && isReceiverDevice(*state.device))
        return state;
    return std::nullopt;
}

QCoro::Task<void> SpotifyStore::loadNowPlaying(CancelToken token)
{
    const qint64 revision = ++nowPlayingRevision_;
    if (!isSignedIn_) {
        setNowPlaying(std::nullopt);
        setNowPlayingSaved(std::nullopt);
        co_return;
    }
    const Hold h = hold();
    const auto stillLatest = [&] {
        return !token.isCancelled() && isSignedIn_ && nowPlayingRevision_ == revision;
    };

    const Outcome<std::optional<SpotifyPlaybackState>> reply = co_await outcomeOf(h.service->playbackState());
    if (!h || !stillLatest())
        co_return;
    std::optional<SpotifyTrack> track;
    if (reply.value && *reply.value)
        track = snapshotTrack(**reply.value) ? std::optional(*snapshotTrack(**reply.value)) : std::nullopt;
    setNowPlaying(track);
    setNowPlayingSaved(std::nullopt);
    if (!track)
        co_return;

    const Outcome<bool> saved = co_await outcomeOf(h.service->isSaved(track->uri));
    if (!h || !stillLatest())
        co_return;
    setNowPlayingSaved(saved.value);
}

} // namespace tw
