// SpotifyStore: construction, the parts' signals as the store's own, and the state helpers the
// operations share (client id, the receiver's name and device, the error rule).
#include "spotify/SpotifyStore.h"

#include "platform/Detached.h"
#include "platform/UnicodeText.h"
#include "platform/UserFacingError.h"
#include "spotify/SpotifyStoreErrors.h"
#include "store/ReceiverStore.h"

namespace tw {

// An empty sleep function is replaced by spotifyTaskSleep, so sleep_ holds something callable
// whichever way the store is built.
SpotifyStore::SpotifyStore(ReceiverStore &receiver, std::shared_ptr<SpotifyServicing> service,
                           SpotifySleepFunction sleep, QObject *parent)
    : QObject(parent),
      receiver_(&receiver),
      service_(std::move(service)),
      sleep_(sleep ? std::move(sleep) : SpotifySleepFunction(spotifyTaskSleep))
{
    // Runs before the signals are connected, so this first read fills account_ without the store
    // emitting anything.
    account_.readFrom(*service_);
    forwardSignals();
    // The constructor cannot wait, so the read above takes what the service knows now and this
    // detached task reads again once the stored sign-in is there.
    spawnDetached(followStoredSignIn(), QStringLiteral("stored Spotify sign-in"));
}

QCoro::Task<void> SpotifyStore::followStoredSignIn()
{
    // The store may be destroyed during the wait. The QPointer then turns null, and members are
    // touched only after testing it.
    QPointer<SpotifyStore> self(this);
    // The coroutine keeps its own share of the service, so the awaited call still has its object
    // if the store and its share are gone.
    const std::shared_ptr<SpotifyServicing> service = service_;
    co_await service->storedSignInRead();
    if (self)
        refreshSignInState();
}

// Connects signal to signal, so a part's write reaches the store's observers with no slot in
// between. A new observed field needs its line here too: without it the store's getter would
// return the new value while its NOTIFY signal stayed silent.
void SpotifyStore::forwardSignals()
{
    using S = SpotifyStore;
    using A = SpotifyStoreAccount;
    connect(&account_, &A::isSignedInChanged, this, &S::isSignedInChanged);
    connect(&account_, &A::userNameChanged, this, &S::userNameChanged);
    connect(&account_, &A::signingInChanged, this, &S::signingInChanged);
    connect(&account_, &A::settingsMessageChanged, this, &S::settingsMessageChanged);
    connect(&account_, &A::signInAddressChanged, this, &S::signInAddressChanged);

    using B = SpotifyStoreBrowsing;
    connect(&browsing_, &B::browserShownChanged, this, &S::browserShownChanged);
    connect(&browsing_, &B::sectionChanged, this, &S::sectionChanged);
    connect(&browsing_, &B::queryChanged, this, &S::queryChanged);
    connect(&browsing_, &B::searchedQueryChanged, this, &S::searchedQueryChanged);
    connect(&browsing_, &B::resultsChanged, this, &S::resultsChanged);
    connect(&browsing_, &B::searchingChanged, this, &S::searchingChanged);
    connect(&browsing_, &B::playlistsChanged, this, &S::playlistsChanged);
    connect(&browsing_, &B::playlistsNextOffsetChanged, this, &S::playlistsNextOffsetChanged);
    connect(&browsing_, &B::trackListChanged, this, &S::trackListChanged);
    connect(&browsing_, &B::messageChanged, this, &S::messageChanged);

    using D = SpotifyStoreDevices;
    connect(&devices_, &D::devicesChanged, this, &S::devicesChanged);
    connect(&devices_, &D::chosenDeviceIDChanged, this, &S::chosenDeviceIDChanged);
    connect(&devices_, &D::loadingDevicesChanged, this, &S::loadingDevicesChanged);
    connect(&devices_, &D::busyChanged, this, &S::busyChanged);

    using P = SpotifyStorePlayback;
    connect(&playback_, &P::nowPlayingChanged, this, &S::nowPlayingChanged);
    connect(&playback_, &P::nowPlayingSavedChanged, this, &S::nowPlayingSavedChanged);
    connect(&playback_, &P::currentPlaylistChanged, this, &S::currentPlaylistChanged);
    connect(&playback_, &P::playlistStatusChanged, this, &S::playlistStatusChanged);
    connect(&playback_, &P::upNextChanged, this, &S::upNextChanged);
    connect(&playback_, &P::playbackChanged, this, &S::playbackChanged);
    connect(&playback_, &P::playbackReceivedAtChanged, this, &S::playbackReceivedAtChanged);
    connect(&playback_, &P::playbackContextChanged, this, &S::playbackContextChanged);
    connect(&playback_, &P::previewContextChanged, this, &S::previewContextChanged);
    connect(&playback_, &P::previewTrackChanged, this, &S::previewTrackChanged);
    connect(&playback_, &P::previewDeviceChanged, this, &S::previewDeviceChanged);
    connect(&playback_, &P::seekRevisionChanged, this, &S::seekRevisionChanged);
    connect(&playback_, &P::previewMSChanged, this, &S::previewMSChanged);
    connect(&playback_, &P::seekingChanged, this, &S::seekingChanged);
    connect(&playback_, &P::seekMessageChanged, this, &S::seekMessageChanged);
}

SpotifyStore::TimePoint SpotifyStore::now() const
{
    // Times taken here come from the same clock as the receiver store's, so the two can be
    // compared.
    return receiver_->now();
}

QString SpotifyStore::clientID() const
{
    return receiver_->settings().spotifyClientID();
}

void SpotifyStore::setClientID(const QString &value)
{
    receiver_->settings().setSpotifyClientID(value);
}

std::optional<QString> SpotifyStore::receiverNetworkName() const
{
    const std::optional<QString> &name = receiver_->networkName();
    // Trimming serves only this test. A name of two spaces gives nullopt, while " Den " is
    // returned with its spaces.
    if (!name || unicode::trimmedWhiteSpace(*name).isEmpty())
        return std::nullopt;
    return name;
}

QString SpotifyStore::playlistStatusText() const
{
    // A missing status counts as a zone that is off, so the line's text is still chosen when
    // nothing is known about the receiver.
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    return playback_.playlistLine(status && status->isOn(), isSignedIn());
}

bool SpotifyStore::zoneOnSpotify() const
{
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    return status && status->isOnSpotify();
}

void SpotifyStore::refreshSignInState()
{
    account_.readFrom(*service_);
}

bool SpotifyStore::isReceiverDevice(const SpotifyDevice &device) const
{
    // Going through receiverNetworkName turns a blank name into nullopt, so blank text is never
    // what a device's name is compared with.
    return SpotifyStoreDevices::isReceiver(device, receiverNetworkName());
}

void SpotifyStore::cancelSeekPreview()
{
    playback_.cancelSeekPreview();
}

void SpotifyStore::reportError(const std::exception_ptr &error)
{
    // The text goes to the browsing part's message whichever operation failed. It is set before
    // the sign-in state is read again, so a directly connected listener to isSignedInChanged
    // already finds the reason. An expired sign-in, for example, first sets the message and then
    // updates isSignedIn and userName from the service.
    browsing_.setMessage(errorDescription(error));
    if (needsSignInCheck(error))
        refreshSignInState();
}

} // namespace tw
