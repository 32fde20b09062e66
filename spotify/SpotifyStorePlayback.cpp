/*
 * Holds the latest playback snapshot and the seek laid over it, and derives the position to show
 * from both. A snapshot counts only for the context key it was read with, and a preview only while
 * its context, track and device still match the snapshot. Between snapshots the position is moved
 * on by the clock. Seeks are numbered, so that one overtaken by a newer seek or a cancel can be
 * recognised.
 */
#include "spotify/SpotifyStorePlayback.h"

#include "spotify/SpotifyStoreField.h"
#include "spotify/SpotifyStoreSnapshotParts.h"

#include <algorithm>

namespace tw {

namespace {

const QString kNotAvailable = QStringLiteral("Not available");

} // namespace

SpotifyStorePlayback::SpotifyStorePlayback() : upNext_(kNotAvailable) {}

// clang-format off
void SpotifyStorePlayback::setNowPlaying(const std::optional<SpotifyTrack> &v) { assignObserved(this, nowPlaying_, v, &SpotifyStorePlayback::nowPlayingChanged); }
void SpotifyStorePlayback::setNowPlayingSaved(std::optional<bool> v) { assignObserved(this, nowPlayingSaved_, v, &SpotifyStorePlayback::nowPlayingSavedChanged); }
void SpotifyStorePlayback::setCurrentPlaylist(const std::optional<SpotifyPlaylist> &v) { assignObserved(this, currentPlaylist_, v, &SpotifyStorePlayback::currentPlaylistChanged); }
void SpotifyStorePlayback::setPlaylistStatus(const std::optional<QString> &v) { assignObserved(this, playlistStatus_, v, &SpotifyStorePlayback::playlistStatusChanged); }
void SpotifyStorePlayback::setUpNext(const QString &v) { assignObserved(this, upNext_, v, &SpotifyStorePlayback::upNextChanged); }
void SpotifyStorePlayback::setPlaybackReceivedAt(TimePoint v) { assignObserved(this, playbackReceivedAt_, v, &SpotifyStorePlayback::playbackReceivedAtChanged); }
void SpotifyStorePlayback::setPlaybackContext(const QString &v) { assignObserved(this, playbackContext_, v, &SpotifyStorePlayback::playbackContextChanged); }
void SpotifyStorePlayback::setPreviewContext(const std::optional<QString> &v) { assignObserved(this, previewContext_, v, &SpotifyStorePlayback::previewContextChanged); }
void SpotifyStorePlayback::setPreviewTrack(const std::optional<QString> &v) { assignObserved(this, previewTrack_, v, &SpotifyStorePlayback::previewTrackChanged); }
void SpotifyStorePlayback::setPreviewDevice(const std::optional<QString> &v) { assignObserved(this, previewDevice_, v, &SpotifyStorePlayback::previewDeviceChanged); }
// Private, so the number changes only through beginSeek() and cancelSeekPreview(), which both
// raise it by one.
void SpotifyStorePlayback::setSeekRevision(qint64 v) { assignObserved(this, seekRevision_, v, &SpotifyStorePlayback::seekRevisionChanged); }
void SpotifyStorePlayback::setPreviewMS(std::optional<double> v) { assignObserved(this, previewMS_, v, &SpotifyStorePlayback::previewMSChanged); }
void SpotifyStorePlayback::setSeeking(bool v) { assignObserved(this, seeking_, v, &SpotifyStorePlayback::seekingChanged); }
void SpotifyStorePlayback::setSeekMessage(const std::optional<QString> &v) { assignObserved(this, seekMessage_, v, &SpotifyStorePlayback::seekMessageChanged); }
// clang-format on

void SpotifyStorePlayback::setPlayback(const std::optional<SpotifyPlaybackState> &value)
{
    playback_ = value;
    Q_EMIT playbackChanged();
}

void SpotifyStorePlayback::cancelSeekPreview()
{
    // The position is cleared first: positionMS() needs it, so the preview is out of use before
    // the remaining signals are sent.
    setPreviewMS(std::nullopt);
    setPreviewContext(std::nullopt);
    setPreviewTrack(std::nullopt);
    setPreviewDevice(std::nullopt);
    // A seek that kept its number from beginSeek() can now see that it is out of date: it holds 5
    // and the revision reads 6.
    setSeekRevision(seekRevision_ + 1);
}

qint64 SpotifyStorePlayback::beginSeek()
{
    setSeekRevision(seekRevision_ + 1);
    return seekRevision_;
}

void SpotifyStorePlayback::clear(bool signedIn)
{
    // The snapshot goes first, so slots run by the later signals already get 0 for duration and
    // position. Its time and context key may stay, since they count for nothing without it.
    setPlayback(std::nullopt);
    cancelSeekPreview();
    setCurrentPlaylist(std::nullopt);
    setPlaylistStatus(std::nullopt);
    setUpNext(signedIn ? kNotAvailable : QStringLiteral("Sign in to Spotify"));
}

qint64 SpotifyStorePlayback::durationMS() const
{
    const SpotifyTrack *track = playback_ ? snapshotTrack(*playback_) : nullptr;
    // A missing or negative duration becomes 0, which hasCurrentPlayback() reads as unknown.
    return track ? std::max<qint64>(track->durationMS.value_or(0), 0) : 0;
}

bool SpotifyStorePlayback::hasCurrentPlayback(const QString &contextKey) const
{
    // This check also guards the dereferences in positionMS(), which relies on a snapshot with
    // progress and a duration above 0.
    return playbackContext_ == contextKey && playback_ && playback_->progressMS && durationMS() != 0;
}

double SpotifyStorePlayback::positionMS(TimePoint at, const QString &contextKey) const
{
    if (!hasCurrentPlayback(contextKey))
        return 0;
    // All three marks must match. After a change of track, for example, the position dragged on
    // the old one is no longer shown.
    if (previewContext_ && *previewContext_ == contextKey && previewTrack_ == snapshotTrackURI(playback_)
        && previewDevice_ == snapshotDeviceID(playback_) && previewMS_)
        return *previewMS_;
    double elapsed = 0;
    // A paused snapshot does not move on, and a time before its receipt counts as no time passed.
    if (playback_->isPlaying == true)
        elapsed = std::max(0.0, std::chrono::duration<double, std::milli>(at - playbackReceivedAt_).count());
    // With progress 60000, 2500 ms passed and a duration of 180000, this gives 62500. Progress
    // 179000 would give 181500 and is held at 180000.
    return std::clamp(double(*playback_->progressMS) + elapsed, 0.0, double(durationMS()));
}

QString SpotifyStorePlayback::playlistLine(bool receiverOn, bool signedIn) const
{
    // The order decides which text wins: standby hides a missing sign-in, and that hides the
    // loading text.
    if (!receiverOn)
        return QStringLiteral("Receiver in standby");
    if (!signedIn)
        return QStringLiteral("Sign in to Spotify");
    // clear() empties the status, so this text returns until a new one is set.
    if (!playlistStatus_)
        return QStringLiteral("Loading…");
    return *playlistStatus_;
}

void SpotifyStorePlayback::forgetAccount()
{
    // Only the track playing on any device goes here; the receiver's snapshot is dropped by
    // clear().
    setNowPlaying(std::nullopt);
    setNowPlayingSaved(std::nullopt);
}

} // namespace tw
