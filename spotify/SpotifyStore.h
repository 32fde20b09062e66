#pragma once
// SpotifyStore: the facade over the Spotify state the windows show, and the owner of every
// Spotify action of the user: sign-in, browsing and search, the device list and playing on the
// receiver, the playback snapshot with its seek preview and commit, and library edits. It
// reaches Spotify only through SpotifyServicing and the receiver only through ReceiverStore.
// The state lives in four parts, each owning its fields and their rules: the account, browsing,
// the devices, and playback with seek; the store's operations write them, nobody else does.
//
// Main thread only. Every observed field is a property with its own NOTIFY signal, emitted only
// when a write changes the value; `playback` and the in-place row removal of `trackList` notify
// on every write. The store has no timer: its callers poll. Asynchronous operations never throw;
// after every wait they check again what they depend on before they touch the state.
#include "platform/CancelToken.h"
#include "spotify/SpotifyPlayback.h"
#include "spotify/SpotifyServicing.h"
#include "spotify/SpotifySleep.h"
#include "spotify/SpotifyStoreAccount.h"
#include "spotify/SpotifyStoreBrowsing.h"
#include "spotify/SpotifyStoreDevices.h"
#include "spotify/SpotifyStorePlayback.h"
#include "spotify/SpotifyStoreTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace tw {

namespace test {
class SpotifyStoreSeed;
}

class ReceiverStore;

class SpotifyStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(std::optional<QString> userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    Q_PROPERTY(std::optional<QString> settingsMessage READ settingsMessage NOTIFY settingsMessageChanged)
    Q_PROPERTY(std::optional<QUrl> signInAddress READ signInAddress NOTIFY signInAddressChanged)
    Q_PROPERTY(bool browserShown READ browserShown WRITE setBrowserShown NOTIFY browserShownChanged)
    Q_PROPERTY(tw::SpotifyStoreSection section READ section NOTIFY sectionChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString searchedQuery READ searchedQuery NOTIFY searchedQueryChanged)
    Q_PROPERTY(tw::SpotifyStoreSearchResults results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QList<tw::SpotifyPlaylist> playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(std::optional<qint64> playlistsNextOffset READ playlistsNextOffset NOTIFY playlistsNextOffsetChanged)
    Q_PROPERTY(std::optional<tw::SpotifyStoreTrackList> trackList READ trackList NOTIFY trackListChanged)
    Q_PROPERTY(QList<tw::SpotifyDevice> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(std::optional<QString> chosenDeviceID READ chosenDeviceID NOTIFY chosenDeviceIDChanged)
    Q_PROPERTY(bool loadingDevices READ loadingDevices NOTIFY loadingDevicesChanged)
    Q_PROPERTY(std::optional<tw::SpotifyTrack> nowPlaying READ nowPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(std::optional<tw::SpotifyPlaylist> currentPlaylist READ currentPlaylist NOTIFY currentPlaylistChanged)
    Q_PROPERTY(std::optional<QString> playlistStatus READ playlistStatus NOTIFY playlistStatusChanged)
    Q_PROPERTY(QString upNext READ upNext NOTIFY upNextChanged)
    Q_PROPERTY(std::optional<bool> nowPlayingSaved READ nowPlayingSaved NOTIFY nowPlayingSavedChanged)
    Q_PROPERTY(std::optional<QString> message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(std::optional<tw::SpotifyPlaybackState> playback READ playback NOTIFY playbackChanged)
    Q_PROPERTY(std::chrono::steady_clock::time_point playbackReceivedAt READ playbackReceivedAt NOTIFY playbackReceivedAtChanged)
    Q_PROPERTY(QString playbackContext READ playbackContext NOTIFY playbackContextChanged)
    Q_PROPERTY(std::optional<QString> previewContext READ previewContext NOTIFY previewContextChanged)
    Q_PROPERTY(std::optional<QString> previewTrack READ previewTrack NOTIFY previewTrackChanged)
    Q_PROPERTY(std::optional<QString> previewDevice READ previewDevice NOTIFY previewDeviceChanged)
    Q_PROPERTY(qint64 seekRevision READ seekRevision NOTIFY seekRevisionChanged)
    Q_PROPERTY(std::optional<double> previewMS READ previewMS NOTIFY previewMSChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)
    Q_PROPERTY(std::optional<QString> seekMessage READ seekMessage WRITE setSeekMessage NOTIFY seekMessageChanged)

public:
    using Section = SpotifyStoreSection;
    using TrackList = SpotifyStoreTrackList;
    using SearchResults = SpotifyStoreSearchResults;
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // Far enough in the past that every age test of a snapshot fails.
    static constexpr TimePoint kLongAgo = SpotifyStorePlayback::kLongAgo;
    static constexpr double kReceiverWakeDelaySeconds = 2.5;
    static constexpr std::chrono::milliseconds kSnapshotLifetime{25000};
    static constexpr int kConfirmationReads = 3;
    static constexpr double kConfirmationPauseSeconds = 0.35;
    static constexpr qint64 kConfirmationToleranceMS = 2000;
    // The settings' word after a sign-in that no keyring keeps.
    static constexpr auto kSessionOnlySignIn =
        "Signed in for this session only: no keyring is available to remember it.";

    // Reads the service's sign-in state and user name once, here; sends nothing. The store's
    // clock is the receiver store's monotonic clock.
    SpotifyStore(ReceiverStore &receiver, std::shared_ptr<SpotifyServicing> service,
                 SpotifySleepFunction sleep = spotifyTaskSleep, QObject *parent = nullptr);

    ReceiverStore &receiver() const { return *receiver_; }
    SpotifyServicing &service() const { return *service_; }
    double receiverWakeDelay = kReceiverWakeDelaySeconds;
    // Not observed: the number of the latest now-playing load, and of the latest sign-out or
    // completed sign-in (replies of requests started before it are dropped).
    qint64 nowPlayingRevision() const { return playback_.nowPlayingRevision(); }
    qint64 accountRevision() const { return account_.revision(); }
    bool refreshingPlayback() const { return playback_.refreshingPlayback(); }

    // ---- Observed fields ----
    bool isSignedIn() const { return account_.isSignedIn(); }
    const std::optional<QString> &userName() const { return account_.userName(); }
    bool signingIn() const { return account_.signingIn(); }
    const std::optional<QString> &settingsMessage() const { return account_.settingsMessage(); }
    // The sign-in page's address while a sign-in waits whose browser did not open it.
    const std::optional<QUrl> &signInAddress() const { return account_.signInAddress(); }
    bool browserShown() const { return browsing_.browserShown(); }
    const Section &section() const { return browsing_.section(); }
    const QString &query() const { return browsing_.query(); }
    const QString &searchedQuery() const { return browsing_.searchedQuery(); }
    const SearchResults &results() const { return browsing_.results(); }
    bool searching() const { return browsing_.searching(); }
    const QList<SpotifyPlaylist> &playlists() const { return browsing_.playlists(); }
    std::optional<qint64> playlistsNextOffset() const { return browsing_.playlistsNextOffset(); }
    const std::optional<TrackList> &trackList() const { return browsing_.trackList(); }
    const QList<SpotifyDevice> &devices() const { return devices_.devices(); }
    const std::optional<QString> &chosenDeviceID() const { return devices_.chosenDeviceID(); }
    bool loadingDevices() const { return devices_.loadingDevices(); }
    const std::optional<SpotifyTrack> &nowPlaying() const { return playback_.nowPlaying(); }
    const std::optional<SpotifyPlaylist> &currentPlaylist() const { return playback_.currentPlaylist(); }
    const std::optional<QString> &playlistStatus() const { return playback_.playlistStatus(); }
    const QString &upNext() const { return playback_.upNext(); }
    std::optional<bool> nowPlayingSaved() const { return playback_.nowPlayingSaved(); }
    const std::optional<QString> &message() const { return browsing_.message(); }
    bool busy() const { return devices_.busy(); }
    const std::optional<SpotifyPlaybackState> &playback() const { return playback_.playback(); }
    TimePoint playbackReceivedAt() const { return playback_.playbackReceivedAt(); }
    const QString &playbackContext() const { return playback_.playbackContext(); }
    const std::optional<QString> &previewContext() const { return playback_.previewContext(); }
    const std::optional<QString> &previewTrack() const { return playback_.previewTrack(); }
    const std::optional<QString> &previewDevice() const { return playback_.previewDevice(); }
    qint64 seekRevision() const { return playback_.seekRevision(); }
    std::optional<double> previewMS() const { return playback_.previewMS(); }
    bool seeking() const { return playback_.seeking(); }
    const std::optional<QString> &seekMessage() const { return playback_.seekMessage(); }

    // What the views write: the search field, the sheet's shown state (the main window
    // clears it when the sheet closes), and the seek row's message (cleared once shown).
    void setBrowserShown(bool value) { browsing_.setBrowserShown(value); }
    void setQuery(const QString &value) { browsing_.setQuery(value); }
    void setSeekMessage(const std::optional<QString> &value) { playback_.setSeekMessage(value); }
    // The in-place edit of the shown list: takes every track with this uri out of
    // trackList.tracks, keeping the others in order; notifies always, also without a list.
    void removeTracksInPlace(const QString &uri) { browsing_.removeTracksInPlace(uri); }

    // ---- State helpers ----
    // The Spotify client id of the settings (read and written untrimmed).
    QString clientID() const;
    void setClientID(const QString &value);
    // The receiver's network name when it has one that is not only spaces and tabs, as stored.
    std::optional<QString> receiverNetworkName() const;
    // The text of the now-playing playlist line.
    QString playlistStatusText() const;
    // Re-reads isSignedIn and userName from the service.
    void refreshSignInState();
    // Takes the stored sign-in once it has been read (the keychain may be slow).
    QCoro::Task<void> followStoredSignIn();
    // Whether this Spotify device is the receiver: its name, trimmed of spaces and tabs,
    // equals the receiver's network name ignoring letter case.
    bool isReceiverDevice(const SpotifyDevice &device) const;
    // Forgets the seek preview and raises seekRevision (also without a preview).
    void cancelSeekPreview();
    // The error rule of the store: message = the error's text; after notSignedIn or
    // signInExpired the sign-in state is read again.
    void reportError(const std::exception_ptr &error);

    // ---- Playing on the receiver ----
    QCoro::Task<bool> loadDevices();
    std::optional<SpotifyDevice> receiverDevice() const;
    std::optional<SpotifyDevice> targetDevice() const;
    QCoro::Task<void> playTrackList(std::optional<qint64> position);
    QCoro::Task<void> play(SpotifyPlayRequest request);
    QCoro::Task<std::optional<SpotifyDevice>> resolvePlaybackDevice();
    void ensureSpotifyInput();
    QCoro::Task<void> chooseDevice(SpotifyDevice device);

    // ---- The playback snapshot ----
    // A fingerprint of everything on the receiver's side that a snapshot belongs to.
    QString playbackContextKey() const;
    // A cancelled token makes the refresh clear instead of store, and the load change nothing.
    QCoro::Task<void> refreshPlayback(CancelToken token = CancelToken::none());
    QCoro::Task<void> loadNowPlaying(CancelToken token = CancelToken::none());
    void clearPlayback();
    std::optional<SpotifyPlaybackState> receiverPlaybackOnly(const SpotifyPlaybackState &state) const;
    // The next-track text of a refresh: "Updating…" when the queue describes another track than
    // the snapshot, else the first queued track's name ("Queue is empty", "Not available").
    static QString nextTrackText(const SpotifyPlaybackState &snapshot, const SpotifyQueue &queue);

    // ---- Seek ----
    bool hasCurrentPlayback() const;
    qint64 durationMS() const;
    std::optional<QString> seekUnavailableReason() const;
    double positionMS(TimePoint at) const;
    void previewSeek(double positionMS);
    QCoro::Task<void> commitSeek(CancelToken token = CancelToken::none());
    bool playbackStillMatches(const SpotifyPlaybackState &state, const QString &trackURI,
                              const QString &deviceID) const;

    // ---- Sign-in, browsing and search ----
    QCoro::Task<void> signIn();
    // Ends the sign-in under way; it fails with "Sign-in was cancelled." (nothing without one).
    void cancelSignIn();
    // The browser did not open the page of the sign-in under way: the settings offer its address.
    void offerSignInAddress(const QUrl &address) { account_.setSignInAddress(address); }
    void signOut();
    void openBrowser();
    QCoro::Task<void> loadPlaylists(bool more);
    void openSection(const Section &section);
    QCoro::Task<void> loadTracks(bool reset);
    QCoro::Task<void> search();
    QCoro::Task<void> searchMore(SpotifySearchType type);
    QCoro::Task<void> openSearch();
    // Appends each page of a search reply to its list and moves or removes its next offset.
    void appendSearchResponse(const SpotifySearchResponse &response) { browsing_.appendSearchResponse(response); }

    // ---- Library edits ----
    bool canEdit(const SpotifyPlaylist &playlist) const;
    QList<SpotifyPlaylist> editablePlaylists() const;
    bool isNowPlaying(const SpotifyTrack &track) const;
    QCoro::Task<void> toggleNowPlayingSaved();
    QCoro::Task<std::optional<SpotifyPlaylist>> createPlaylist(QString name);
    QCoro::Task<void> addTrack(SpotifyTrack track, SpotifyPlaylist playlist);
    QCoro::Task<void> removeTrack(SpotifyTrack track, SpotifyPlaylist playlist);
    void adjustPlaylistTotal(const QString &playlistID, qint64 change) { browsing_.adjustPlaylistTotal(playlistID, change); }
    bool trackListShowsPlaylist(const SpotifyPlaylist &playlist) const { return browsing_.trackListShowsPlaylist(playlist); }

Q_SIGNALS:
    void isSignedInChanged();
    void userNameChanged();
    void signingInChanged();
    void settingsMessageChanged();
    void signInAddressChanged();
    void browserShownChanged();
    void sectionChanged();
    void queryChanged();
    void searchedQueryChanged();
    void resultsChanged();
    void searchingChanged();
    void playlistsChanged();
    void playlistsNextOffsetChanged();
    void trackListChanged();
    void devicesChanged();
    void chosenDeviceIDChanged();
    void loadingDevicesChanged();
    void nowPlayingChanged();
    void currentPlaylistChanged();
    void playlistStatusChanged();
    void upNextChanged();
    void nowPlayingSavedChanged();
    void messageChanged();
    void busyChanged();
    void playbackChanged();
    void playbackReceivedAtChanged();
    void playbackContextChanged();
    void previewContextChanged();
    void previewTrackChanged();
    void previewDeviceChanged();
    void seekRevisionChanged();
    void previewMSChanged();
    void seekingChanged();
    void seekMessageChanged();

private:
    // The state as a test sets it up (through test::SpotifyStoreSeed); no view writes these, and
    // the operations write the parts directly.
    friend class test::SpotifyStoreSeed;
    void setSigningIn(bool v) { account_.setSigningIn(v); }
    void setSettingsMessage(const std::optional<QString> &v) { account_.setSettingsMessage(v); }
    void setSection(const Section &v) { browsing_.setSection(v); }
    void setSearchedQuery(const QString &v) { browsing_.setSearchedQuery(v); }
    void setResults(const SearchResults &v) { browsing_.setResults(v); }
    void setPlaylists(const QList<SpotifyPlaylist> &v) { browsing_.setPlaylists(v); }
    void setPlaylistsNextOffset(std::optional<qint64> v) { browsing_.setPlaylistsNextOffset(v); }
    void setTrackList(const std::optional<TrackList> &v) { browsing_.setTrackList(v); }
    void setMessage(const std::optional<QString> &v) { browsing_.setMessage(v); }
    void setDevices(const QList<SpotifyDevice> &v) { devices_.setDevices(v); }
    void setChosenDeviceID(const std::optional<QString> &v) { devices_.setChosenDeviceID(v); }
    void setLoadingDevices(bool v) { devices_.setLoadingDevices(v); }
    void setBusy(bool v) { devices_.setBusy(v); }
    void setNowPlaying(const std::optional<SpotifyTrack> &v) { playback_.setNowPlaying(v); }
    void setNowPlayingSaved(std::optional<bool> v) { playback_.setNowPlayingSaved(v); }
    void setPlayback(const std::optional<SpotifyPlaybackState> &v) { playback_.setPlayback(v); }
    void setSeeking(bool v) { playback_.setSeeking(v); }

    // What a running operation holds across its waits: the store, to notice that it is gone,
    // and the service, so that a reply still awaited never outlives it.
    struct Hold {
        QPointer<SpotifyStore> store;
        std::shared_ptr<SpotifyServicing> service;
        explicit operator bool() const { return !store.isNull(); }
    };
    Hold hold() { return Hold{this, service_}; }

    // Each part's NOTIFY signals become the store's own.
    void forwardSignals();
    TimePoint now() const;
    // The selected zone is on and on its Spotify input.
    bool zoneOnSpotify() const;
    // The detached tasks of openBrowser and openSection; they end early when the store is gone.
    static QCoro::Task<void> runBrowserLoad(QPointer<SpotifyStore> self);
    static QCoro::Task<void> runTrackLoad(QPointer<SpotifyStore> self);
    // The changed outcome and the error outcome of a seek commit.
    void endSeekChanged(const std::optional<SpotifyPlaybackState> &read, const QString &context);
    void endSeekFailed(const std::exception_ptr &error, bool stale);
    void endSeekQuietly();

    ReceiverStore *receiver_;
    std::shared_ptr<SpotifyServicing> service_;
    SpotifySleepFunction sleep_;

    SpotifyStoreAccount account_;
    SpotifyStoreBrowsing browsing_;
    SpotifyStoreDevices devices_;
    SpotifyStorePlayback playback_;
};

} // namespace tw
