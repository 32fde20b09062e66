// SpotifyStore: construction, the observed fields' setters, and the state helpers the
// operations share (client id, the receiver's name and device, the error rule).
#include "spotify/SpotifyStore.h"

#include "platform/Detached.h"
#include "platform/UnicodeText.h"
#include "platform/UserFacingError.h"
#include "spotify/SpotifyStoreErrors.h"
#include "store/ReceiverStore.h"

namespace tw {

namespace {

const QString kNotAvailable = QStringLiteral("Not available");

} // namespace

SpotifyStore::SpotifyStore(ReceiverStore &receiver, std::shared_ptr<SpotifyServicing> service,
                           SpotifySleepFunction sleep, QObject *parent)
    : QObject(parent),
      receiver_(&receiver),
      service_(std::move(service)),
      sleep_(sleep ? std::move(sleep) : SpotifySleepFunction(spotifyTaskSleep)),
      upNext_(kNotAvailable)
{
    isSignedIn_ = service_->isSignedIn();
    userName_ = service_->userName();
    spawnDetached(followStoredSignIn(), QStringLiteral("stored Spotify sign-in"));
}

QCoro::Task<void> SpotifyStore::followStoredSignIn()
{
    QPointer<SpotifyStore> self(this);
    const std::shared_ptr<SpotifyServicing> service = service_;
    co_await service->storedSignInRead();
    if (self)
        refreshSignInState();
}

template <class T>
void SpotifyStore::assign(T &field, const T &value, void (SpotifyStore::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

// clang-format off
void SpotifyStore::setIsSignedIn(bool v) { assign(isSignedIn_, v, &SpotifyStore::isSignedInChanged); }
void SpotifyStore::setUserName(const std::optional<QString> &v) { assign(userName_, v, &SpotifyStore::userNameChanged); }
void SpotifyStore::setSigningIn(bool v) { assign(signingIn_, v, &SpotifyStore::signingInChanged); }
void SpotifyStore::setSettingsMessage(const std::optional<QString> &v) { assign(settingsMessage_, v, &SpotifyStore::settingsMessageChanged); }
void SpotifyStore::setBrowserShown(bool v) { assign(browserShown_, v, &SpotifyStore::browserShownChanged); }
void SpotifyStore::setSection(const Section &v) { assign(section_, v, &SpotifyStore::sectionChanged); }
void SpotifyStore::setQuery(const QString &v) { assign(query_, v, &SpotifyStore::queryChanged); }
void SpotifyStore::setSearchedQuery(const QString &v) { assign(searchedQuery_, v, &SpotifyStore::searchedQueryChanged); }
void SpotifyStore::setResults(const SearchResults &v) { assign(results_, v, &SpotifyStore::resultsChanged); }
void SpotifyStore::setSearching(bool v) { assign(searching_, v, &SpotifyStore::searchingChanged); }
void SpotifyStore::setPlaylists(const QList<SpotifyPlaylist> &v) { assign(playlists_, v, &SpotifyStore::playlistsChanged); }
void SpotifyStore::setPlaylistsNextOffset(std::optional<qint64> v) { assign(playlistsNextOffset_, v, &SpotifyStore::playlistsNextOffsetChanged); }
void SpotifyStore::setTrackList(const std::optional<TrackList> &v) { assign(trackList_, v, &SpotifyStore::trackListChanged); }
void SpotifyStore::setDevices(const QList<SpotifyDevice> &v) { assign(devices_, v, &SpotifyStore::devicesChanged); }
void SpotifyStore::setChosenDeviceID(const std::optional<QString> &v) { assign(chosenDeviceID_, v, &SpotifyStore::chosenDeviceIDChanged); }
void SpotifyStore::setLoadingDevices(bool v) { assign(loadingDevices_, v, &SpotifyStore::loadingDevicesChanged); }
void SpotifyStore::setNowPlaying(const std::optional<SpotifyTrack> &v) { assign(nowPlaying_, v, &SpotifyStore::nowPlayingChanged); }
void SpotifyStore::setCurrentPlaylist(const std::optional<SpotifyPlaylist> &v) { assign(currentPlaylist_, v, &SpotifyStore::currentPlaylistChanged); }
void SpotifyStore::setPlaylistStatus(const std::optional<QString> &v) { assign(playlistStatus_, v, &SpotifyStore::playlistStatusChanged); }
void SpotifyStore::setUpNext(const QString &v) { assign(upNext_, v, &SpotifyStore::upNextChanged); }
void SpotifyStore::setNowPlayingSaved(std::optional<bool> v) { assign(nowPlayingSaved_, v, &SpotifyStore::nowPlayingSavedChanged); }
void SpotifyStore::setMessage(const std::optional<QString> &v) { assign(message_, v, &SpotifyStore::messageChanged); }
void SpotifyStore::setBusy(bool v) { assign(busy_, v, &SpotifyStore::busyChanged); }
void SpotifyStore::setPlaybackReceivedAt(TimePoint v) { assign(playbackReceivedAt_, v, &SpotifyStore::playbackReceivedAtChanged); }
void SpotifyStore::setPlaybackContext(const QString &v) { assign(playbackContext_, v, &SpotifyStore::playbackContextChanged); }
void SpotifyStore::setPreviewContext(const std::optional<QString> &v) { assign(previewContext_, v, &SpotifyStore::previewContextChanged); }
void SpotifyStore::setPreviewTrack(const std::optional<QString> &v) { assign(previewTrack_, v, &SpotifyStore::previewTrackChanged); }
void SpotifyStore::setPreviewDevice(const std::optional<QString> &v) { assign(previewDevice_, v, &SpotifyStore::previewDeviceChanged); }
void SpotifyStore::setSeekRevision(qint64 v) { assign(seekRevision_, v, &SpotifyStore::seekRevisionChanged); }
void SpotifyStore::setPreviewMS(std::optional<double> v) { assign(previewMS_, v, &SpotifyStore::previewMSChanged); }
void SpotifyStore::setSeeking(bool v) { assign(seeking_, v, &SpotifyStore::seekingChanged); }
void SpotifyStore::setSeekMessage(const std::optional<QString> &v) { assign(seekMessage_, v, &SpotifyStore::seekMessageChanged); }
// clang-format on

void SpotifyStore::setPlayback(const std::optional<SpotifyPlaybackState> &value)
{
    // A snapshot has no equality: every write is a change.
    playback_ = value;
    Q_EMIT playbackChanged();
}

void SpotifyStore::removeTracksInPlace(const QString &uri)
{
    if (trackList_)
        trackList_->tracks.removeIf([&uri](const SpotifyTrack &track) { return track.uri == uri; });
    Q_EMIT trackListChanged();
}

SpotifyStore::TimePoint SpotifyStore::now() const
{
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
    if (!name || unicode::trimmedWhiteSpace(*name).isEmpty())
        return std::nullopt;
    return name;
}

QString SpotifyStore::playlistStatusText() const
{
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    if (!status || !status->isOn())
        return QStringLiteral("Receiver in standby");
    if (!isSignedIn_)
        return QStringLiteral("Sign in to Spotify");
    if (!playlistStatus_)
        return QStringLiteral("Loading…");
    return *playlistStatus_;
}

bool SpotifyStore::zoneOnSpotify() const
{
    const std::optional<ZoneStatus> status = receiver_->currentStatus();
    return status && status->isOnSpotify();
}

void SpotifyStore::refreshSignInState()
{
    setIsSignedIn(service_->isSignedIn());
    setUserName(service_->userName());
}

bool SpotifyStore::isReceiverDevice(const SpotifyDevice &device) const
{
    const std::optional<QString> name = receiverNetworkName();
    return name && unicode::equalsIgnoringCase(unicode::trimmedWhiteSpace(device.name), *name);
}

void SpotifyStore::cancelSeekPreview()
{
    setPreviewMS(std::nullopt);
    setPreviewContext(std::nullopt);
    setPreviewTrack(std::nullopt);
    setPreviewDevice(std::nullopt);
    setSeekRevision(seekRevision_ + 1);
}

void SpotifyStore::reportError(const std::exception_ptr &error)
{
    setMessage(errorDescription(error));
    if (needsSignInCheck(error))
        refreshSignInState();
}

} // namespace tw
