// SpotifyStore: the playback position on the receiver, why it cannot be changed now, the
// preview that follows a drag, and the commit that seeks and reads back until Spotify confirms.
#include "spotify/SpotifyStore.h"

#include "platform/Outcome.h"
#include "platform/UserFacingError.h"
#include "spotify/SpotifyStoreErrors.h"
#include "spotify/SpotifyStoreSnapshotParts.h"
#include "store/ReceiverStore.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

const QString kNoCurrentPlayback =
    QStringLiteral("Seeking unavailable: no current Spotify playback on this receiver");
const QString kSeekNotAllowed = QStringLiteral("Spotify does not allow seeking for this playback");

} // namespace

bool SpotifyStore::hasCurrentPlayback() const
{
    return playbackContext_ == playbackContextKey() && playback_ && playback_->progressMS && durationMS() != 0;
}

qint64 SpotifyStore::durationMS() const
{
    const SpotifyTrack *track = playback_ ? snapshotTrack(*playback_) : nullptr;
    return track ? std::max<qint64>(track->durationMS.value_or(0), 0) : 0;
}

std::optional<QString> SpotifyStore::seekUnavailableReason() const
{
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    if (!status || !status->isOn())
        return QStringLiteral("Seeking unavailable in standby");
    if (!status->isOnInput(QLatin1String(kSpotifyInputID)))
        return QStringLiteral("Seeking unavailable for this source");
    if (!isSignedIn_)
        return QStringLiteral("Sign in to Spotify to seek");
    if (!hasCurrentPlayback() || now() - playbackReceivedAt_ >= kSnapshotLifetime)
        return kNoCurrentPlayback;
    const std::optional<SpotifyDevice> &device = playback_->device;
    if (!device || !device->isActive || !isReceiverDevice(*device) || !device->deviceID)
        return kNoCurrentPlayback;
    if (device->isRestricted == true || forbidsSeeking(*playback_))
        return kSeekNotAllowed;
    if (seeking_)
        return QStringLiteral("Seeking…");
    return std::nullopt;
}

double SpotifyStore::positionMS(TimePoint at) const
{
    if (!hasCurrentPlayback())
        return 0;
    if (previewContext_ && *previewContext_ == playbackContextKey() && previewTrack_ == snapshotTrackURI(playback_)
        && previewDevice_ == snapshotDeviceID(playback_) && previewMS_)
        return *previewMS_;
    double elapsed = 0;
    if (playback_->isPlaying == true)
        elapsed = std::max(0.0, std::chrono::duration<double, std::milli>(at - playbackReceivedAt_).count());
    return std::clamp(double(*playback_->progressMS) + elapsed, 0.0, double(durationMS()));
}

void SpotifyStore::previewSeek(double position)
{
    if (seeking_)
        return;
    if (seekUnavailableReason() || !std::isfinite(position)) {
        cancelSeekPreview();
        return;
    }
    const QString key = playbackContextKey();
    const std::optional<QString> track = snapshotTrackURI(playback_);
    if (!previewContext_) {
        // The first step of a drag remembers what the preview belongs to.
        setPreviewContext(key);
        setPreviewTrack(track);
        setPreviewDevice(snapshotDeviceID(playback_));
    }
    if (*previewContext_ != key || previewTrack_ != track) {
        cancelSeekPreview();
        return;
    }
    setPreviewMS(std::clamp(position, 0.0, double(durationMS())));
}

bool SpotifyStore::playbackStillMatches(const SpotifyPlaybackState &state, const QString &trackURI,
                                        const QString &deviceID) const
{
    const SpotifyTrack *track = snapshotTrack(state);
    return track && track->uri == trackURI && state.device && state.device->deviceID == deviceID
        && state.device->isActive && isReceiverDevice(*state.device);
}

QCoro::Task<void> SpotifyStore::commitSeek(CancelToken token)
{
    if (seeking_)
        co_return;
    if (!previewMS_ || !previewContext_ || !previewTrack_ || *previewContext_ != playbackContextKey()
        || seekUnavailableReason() || !playback_ || !playback_->device || !playback_->device->deviceID) {
        cancelSeekPreview();
        co_return;
    }
    const double wanted = *previewMS_;
    const QString context = *previewContext_;
    const QString track = *previewTrack_;
    const QString device = *playback_->device->deviceID;
    const Hold h = hold();
    setSeeking(true);
    setSeekRevision(seekRevision_ + 1);
    const qint64 revision = seekRevision_;
    setSeekMessage(std::nullopt);
    const auto stale = [&] {
        return context != playbackContextKey() || seekRevision_ != revision || token.isCancelled();
    };

    const Outcome<std::optional<SpotifyPlaybackState>> first = co_await outcomeOf(h.service->playbackState());
    if (!h)
        co_return;
    if (first.failure)
        co_return endSeekFailed(first.failure, stale());
    if (stale())
        co_return endSeekQuietly();
    const std::optional<SpotifyPlaybackState> &read = *first.value;
    if (!read || !playbackStillMatches(*read, track, device) || read->device->isRestricted == true
        || forbidsSeeking(*read) || snapshotTrack(*read)->durationMS.value_or(0) <= 0)
        co_return endSeekChanged(read, context);
    setPlayback(read);
    setPlaybackReceivedAt(now());
    setPlaybackContext(context);
    const qint64 lastMS = *snapshotTrack(*read)->durationMS - 1;
    const qint64 target = std::min(lastMS, qint64(std::clamp(std::trunc(wanted), 0.0, double(lastMS))));
    setPreviewMS(double(target)); // the slider shows exactly what is sent

    const Failure sent = co_await failureOf(h.service->seek(device, target));
    if (!h)
        co_return;
    if (sent)
        co_return endSeekFailed(sent, stale());
    if (stale())
        co_return endSeekQuietly();

    for (int attempt = 1;; ++attempt) {
        const Outcome<std::optional<SpotifyPlaybackState>> check = co_await outcomeOf(h.service->playbackState());
        if (!h)
            co_return;
        if (check.failure)
            co_return endSeekFailed(check.failure, stale());
        if (stale())
            co_return endSeekQuietly();
        const std::optional<SpotifyPlaybackState> &confirmation = *check.value;
        if (!confirmation || !playbackStillMatches(*confirmation, track, device))
            co_return endSeekChanged(confirmation, context);
        setPlayback(confirmation);
        setPlaybackReceivedAt(now());
        setPlaybackContext(context);
        if (confirmation->progressMS && std::abs(*confirmation->progressMS - target) <= kConfirmationToleranceMS)
            co_return endSeekQuietly();
        if (attempt == kConfirmationReads) {
            setSeekMessage(QStringLiteral("Spotify has not confirmed the new position. Showing reported playback."));
            co_return endSeekQuietly();
        }
        co_await sleep_(kConfirmationPauseSeconds, token);
        if (!h)
            co_return;
    }
}

void SpotifyStore::endSeekQuietly()
{
    cancelSeekPreview();
    setSeeking(false);
}

void SpotifyStore::endSeekChanged(const std::optional<SpotifyPlaybackState> &read, const QString &context)
{
    setPlayback(read ? receiverPlaybackOnly(*read) : std::nullopt);
    setPlaybackReceivedAt(now());
    setPlaybackContext(context);
    setSeekMessage(QStringLiteral("Playback changed. Choose a position again."));
    endSeekQuietly();
}

void SpotifyStore::endSeekFailed(const std::exception_ptr &error, bool stale)
{
    if (!stale) {
        if (needsSignInCheck(error))
            refreshSignInState();
        setSeekMessage(QStringLiteral("Could not seek: ") + errorDescription(error));
    }
    endSeekQuietly();
}

} // namespace tw
