// SpotifyStore: the device list, the choice of device, and playing on the receiver (switching
// it to its Spotify input and finding it among Spotify's devices, else handing off to Spotify).
#include "spotify/SpotifyStore.h"

#include "platform/Outcome.h"
#include "spotify/SpotifyHandoff.h"
#include "store/ReceiverStore.h"

namespace tw {

// Gives true only if the device list was replaced by this reply. A failure is reported, but only
// while the account that asked is still the current one.
QCoro::Task<bool> SpotifyStore::loadDevices()
{
    const Hold h = hold();
    // The revision is noted before the wait so that a change of account during the request shows
    // up as a different number.
    const qint64 account = account_.revision();
    devices_.setLoadingDevices(true);
    const Outcome<QList<SpotifyDevice>> reply = co_await outcomeOf(h.service->devices());
    if (!h)
        co_return false;
    // A reply of another account's request belongs to nobody.
    const bool current = account == account_.revision();
    if (current && reply.value)
        devices_.setDevices(*reply.value);
    else if (current)
        reportError(reply.failure);
    devices_.setLoadingDevices(false);
    co_return current && reply.value.has_value();
}

std::optional<SpotifyDevice> SpotifyStore::receiverDevice() const
{
    return devices_.receiverDevice(receiverNetworkName());
}

std::optional<SpotifyDevice> SpotifyStore::targetDevice() const
{
    return devices_.targetDevice(receiverNetworkName());
}

QCoro::Task<void> SpotifyStore::playTrackList(std::optional<qint64> position)
{
    if (!trackList())
        co_return;
    // This reference and the pointers taken from it lead into the open track list. They are used
    // only before the wait below, during which the list may be replaced.
    const Section &section = trackList()->section;
    std::optional<SpotifyPlayRequest> request;
    if (const SpotifyPlaylist *playlist = section.playlist()) {
        request = SpotifyPlayRequest::context(playlist->uri, position);
    } else if (const SpotifyAlbum *album = section.album()) {
        request = SpotifyPlayRequest::context(album->uri, position);
    } else if (section.isLiked()) {
        // Liked Songs are sent as a list of track uris, not as a context, so the request covers
        // just the tracks held in the list now.
        QList<QString> uris;
        for (const SpotifyTrack &track : trackList()->tracks)
            uris.append(track.uri);
        request = SpotifyPlayRequest::tracks(uris, position);
    }
    // A section of another kind, such as search, leaves the request empty and plays nothing.
    if (request)
        co_await play(*request);
}

QCoro::Task<void> SpotifyStore::play(SpotifyPlayRequest request)
{
    if (!isSignedIn()) {
        browsing_.setMessage(QStringLiteral("Sign in to Spotify in Settings."));
        co_return;
    }
    const Hold h = hold();
    // From here on, each exit taken while `h` holds must clear busy again, or the store would go
    // on showing a play under way.
    devices_.setBusy(true);
    // The old message is cleared before the device is resolved, so that a reason written by the
    // resolver remains.
    browsing_.setMessage(std::nullopt);
    const std::optional<SpotifyDevice> device = co_await resolvePlaybackDevice();
    if (!h)
        co_return;
    if (!device) {
        devices_.setBusy(false); // the resolver has said why
        co_return;
    }
    // The input is switched before the play request, so the receiver is already told to listen to
    // Spotify when the music starts.
    if (isReceiverDevice(*device))
        ensureSpotifyInput();
    const Failure failure = co_await failureOf(h.service->play(request, device->deviceID));
    if (!h)
        co_return;
    if (failure) {
        reportError(failure);
        devices_.setBusy(false);
        co_return;
    }
    co_await loadNowPlaying();
    if (!h)
        co_return;
    co_await refreshPlayback();
    if (!h)
        co_return;
    devices_.setBusy(false);
}

// Looks for the target up to twice: in a fresh list, and again after waking the receiver's Spotify
// input. If both fail, it opens Spotify and tells the user what to choose. An empty result means
// the play must stop.
QCoro::Task<std::optional<SpotifyDevice>> SpotifyStore::resolvePlaybackDevice()
{
    const Hold h = hold();
    const bool loaded = co_await loadDevices();
    // Without a fresh list it can't be said that the device is missing, so a failed load ends here
    // and does not hand off.
    if (!h || !loaded)
        co_return std::nullopt;
    if (std::optional<SpotifyDevice> target = targetDevice())
        co_return target;

    // An unknown status counts as not being on the Spotify input, so waking is tried. If the input
    // is already selected, waking would change nothing and the wait is skipped.
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    if (!status || !status->isOnInput(QLatin1String(kSpotifyInputID))) {
        // Wake the receiver's Spotify input once, give it time to show up, and look again.
        ensureSpotifyInput();
        co_await sleep_(receiverWakeDelay, CancelToken::none());
        if (!h)
            co_return std::nullopt;
        // The result is not needed: after a failed load the lookup below simply works on the list
        // held before.
        co_await loadDevices();
        if (!h)
            co_return std::nullopt;
        if (std::optional<SpotifyDevice> target = targetDevice())
            co_return target;
    }

    receiver_->spotifyHandoff().openSpotify();
    const QString name = receiverNetworkName().value_or(QStringLiteral("The receiver"));
    browsing_.setMessage(name + QStringLiteral(" isn't in Spotify's device list. Choose ") + name +
               QStringLiteral(" in Spotify, then try again."));
    co_return std::nullopt;
}

void SpotifyStore::ensureSpotifyInput()
{
    // Does nothing when the input is already right, so callers may repeat it freely; an unknown
    // status still sends the command.
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    if (status && status->isOnInput(QLatin1String(kSpotifyInputID)))
        return;
    receiver_->setInput(QLatin1String(kSpotifyInputID));
}

QCoro::Task<void> SpotifyStore::chooseDevice(SpotifyDevice device)
{
    const bool isReceiver = isReceiverDevice(device);
    // The receiver is stored as no choice, so it is found by name each time and not tied to one
    // identity.
    devices_.setChosenDeviceID(isReceiver ? std::nullopt : std::optional<QString>(device.identity()));
    if (!device.deviceID)
        co_return; // the choice applies to the next play
    const QString id = *device.deviceID;
    // With no other device active there is nothing to move, and the choice waits for the next
    // play.
    if (!devices_.anotherIsActive(id))
        co_return;
    if (isReceiver)
        ensureSpotifyInput();
    const Hold h = hold();
    const Failure failure = co_await failureOf(h.service->transfer(id, true));
    if (!h)
        co_return;
    if (failure) {
        reportError(failure);
        co_return;
    }
    // The transfer changes which device is active, so the list is read again.
    co_await loadDevices();
}

} // namespace tw
