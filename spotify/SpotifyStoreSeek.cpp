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
    return playback_.hasCurrentPlayback(playbackContextKey());
}

qint64 SpotifyStore::durationMS() const
{
    return playback_.durationMS();
}

// Returns the text of the first check that fails, ordered from the receiver's state through the
// sign-in to the snapshot and its device; an absent result means that seeking is possible.
// previewSeek and commitSeek both ask here, so a drag and its commit obey the same rules.
std::optional<QString> SpotifyStore::seekUnavailableReason() const
{
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    if (!status || !status->isOn())
        return QStringLiteral("Seeking unavailable in standby");
    if (!status->isOnInput(QLatin1String(kSpotifyInputID)))
        return QStringLiteral("Seeking unavailable for this source");
    if (!isSignedIn())
        return QStringLiteral("Sign in to Spotify to seek");
    // A snapshot counts as gone once its age reaches kSnapshotLifetime. The lines below
    // dereference playback() without a test of their own, so they rely on hasCurrentPlayback()
    // holding.
    if (!hasCurrentPlayback() || now() - playbackReceivedAt() >= kSnapshotLifetime)
        return kNoCurrentPlayback;
    const std::optional<SpotifyDevice> &device = playback()->device;
    if (!device || !device->isActive || !isReceiverDevice(*device) || !device->deviceID)
        return kNoCurrentPlayback;
    if (device->isRestricted == true || forbidsSeeking(*playback()))
        return kSeekNotAllowed;
    // commitSeek asks for the reason before it sets this flag; asked afterwards, it would be
    // refused by its own seek.
    if (seeking())
        return QStringLiteral("Seeking…");
    return std::nullopt;
}

double SpotifyStore::positionMS(TimePoint at) const
{
    return playback_.positionMS(at, playbackContextKey());
}

// Moves only the preview and sends nothing to Spotify; commitSeek later picks up the value stored
// here.
void SpotifyStore::previewSeek(double position)
{
    // This test has to come first: seekUnavailableReason() also gives a reason during a commit,
    // and the branch below would then cancel the preview that commitSeek shows as its target.
    if (seeking())
        return;
    // Not-a-number has to be stopped here, because std::clamp would pass it through unchanged.
    if (seekUnavailableReason() || !std::isfinite(position)) {
        cancelSeekPreview();
        return;
    }
    const QString key = playbackContextKey();
    const std::optional<QString> track = snapshotTrackURI(playback());
    if (!previewContext()) {
        // The first step of a drag remembers what the preview belongs to.
        playback_.setPreviewContext(key);
        playback_.setPreviewTrack(track);
        playback_.setPreviewDevice(snapshotDeviceID(playback()));
    }
    // The receiver's situation or the track changed in mid-drag, so the position was chosen for
    // something else and must not be carried over.
    if (*previewContext() != key || previewTrack() != track) {
        cancelSeekPreview();
        return;
    }
    // With a duration of 200000 a drag to 250000 is held at 200000; commitSeek lowers that to
    // 199999 before sending.
    playback_.setPreviewMS(std::clamp(position, 0.0, double(durationMS())));
}

// Both the read before the seek and the confirming reads must pass this. An absent device ID never
// matches, while paused playback does, since the playing state is not looked at.
bool SpotifyStore::playbackStillMatches(const SpotifyPlaybackState &state, const QString &trackURI,
                                        const QString &deviceID) const
{
    const SpotifyTrack *track = snapshotTrack(state);
    return track && track->uri == trackURI && state.device && state.device->deviceID == deviceID
        && state.device->isActive && isReceiverDevice(*state.device);
}

// Reads the playback afresh, sends the seek, then reads back until the position fits. Once the
// seeking flag is set, an exit either goes through one of the endSeek methods, which clear it, or
// follows a false h, where nothing of the store is touched any more.
QCoro::Task<void> SpotifyStore::commitSeek(CancelToken token)
{
    if (seeking())
        co_return;
    if (!previewMS() || !previewContext() || !previewTrack() || *previewContext() != playbackContextKey()
        || seekUnavailableReason() || !playback() || !playback()->device || !playback()->device->deviceID) {
        cancelSeekPreview();
        co_return;
    }
    // Copies, because the preview and the snapshot can be replaced while the requests below are
    // awaited.
    const double wanted = *previewMS();
    const QString context = *previewContext();
    const QString track = *previewTrack();
    const QString device = *playback()->device->deviceID;
    const Hold h = hold();
    playback_.setSeeking(true);
    const qint64 revision = playback_.beginSeek();
    playback_.setSeekMessage(std::nullopt);
    // True when the receiver's situation changed, another revision was begun or the caller
    // cancelled. It reads the store, so it may be called only after h has been tested.
    const auto stale = [&] {
        return context != playbackContextKey() || seekRevision() != revision || token.isCancelled();
    };

    const Outcome<std::optional<SpotifyPlaybackState>> first = co_await outcomeOf(h.service->playbackState());
    if (!h)
        co_return;
    if (first.failure)
        co_return endSeekFailed(first.failure, stale());
    if (stale())
        co_return endSeekQuietly();
    const std::optional<SpotifyPlaybackState> &read = *first.value;
    // playbackStillMatches comes first because it proves that the track and device exist, which
    // the later tests dereference. The duration test makes the dereference below valid and keeps
    // lastMS from going negative.
    if (!read || !playbackStillMatches(*read, track, device) || read->device->isRestricted == true
        || forbidsSeeking(*read) || snapshotTrack(*read)->durationMS.value_or(0) <= 0)
        co_return endSeekChanged(read, context);
    playback_.setPlayback(read);
    playback_.setPlaybackReceivedAt(now());
    playback_.setPlaybackContext(context);
    // The last valid position is one millisecond before the end: with a duration of 180000, a
    // wanted 65432.9 is sent as 65432 and a wanted 180000 as 179999.
    const qint64 lastMS = *snapshotTrack(*read)->durationMS - 1;
    const qint64 target = std::min(lastMS, qint64(std::clamp(std::trunc(wanted), 0.0, double(lastMS))));
    playback_.setPreviewMS(double(target)); // the slider shows exactly what is sent

    const Failure sent = co_await failureOf(h.service->seek(device, target));
    if (!h)
        co_return;
    if (sent)
        co_return endSeekFailed(sent, stale());
    if (stale())
        co_return endSeekQuietly();

    // The first read follows the seek at once and pauses lie only between reads, so n reads take n
    // - 1 pauses.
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
        // Stored even when the position does not fit yet, so that giving up leaves the latest
        // reported playback on show.
        playback_.setPlayback(confirmation);
        playback_.setPlaybackReceivedAt(now());
        playback_.setPlaybackContext(context);
        // The difference counts in both directions, and a reply without a progress value is
        // treated as not confirmed.
        if (confirmation->progressMS && std::abs(*confirmation->progressMS - target) <= kConfirmationToleranceMS)
            co_return endSeekQuietly();
        if (attempt == kConfirmationReads) {
            playback_.setSeekMessage(QStringLiteral("Spotify has not confirmed the new position. Showing reported playback."));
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
    playback_.setSeeking(false);
}

// Keeps the read that revealed the change if it is on this receiver and empties the snapshot
// otherwise, so the next choice starts from what was last reported.
void SpotifyStore::endSeekChanged(const std::optional<SpotifyPlaybackState> &read, const QString &context)
{
    playback_.setPlayback(read ? receiverPlaybackOnly(*read) : std::nullopt);
    playback_.setPlaybackReceivedAt(now());
    playback_.setPlaybackContext(context);
    playback_.setSeekMessage(QStringLiteral("Playback changed. Choose a position again."));
    endSeekQuietly();
}

// The caller works out `stale` when the failure arrives. A stale failure sets no message and
// starts no sign-in check, because it concerns a situation that has passed.
void SpotifyStore::endSeekFailed(const std::exception_ptr &error, bool stale)
{
    if (!stale) {
        if (needsSignInCheck(error))
            refreshSignInState();
        playback_.setSeekMessage(QStringLiteral("Could not seek: ") + errorDescription(error));
    }
    endSeekQuietly();
}

} // namespace tw
