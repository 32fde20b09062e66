#pragma once
// MockSpotifyService: the fixture Spotify service of mock launches and test runs. It answers
// from the canned catalogue held in memory, never reaches the network, the keychain or a
// browser, and logs the requests made through it. Its public fields let a test decide how the
// player behaves (injected errors, hooks, reported state); the rest of the system never
// changes them. Main thread only.
#include "spotify/MockSpotifyCall.h"
#include "spotify/SpotifyServicing.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace tw {

class MockSpotifyService : public SpotifyServicing {
public:
    using ReceiverNameFunction = std::function<std::optional<QString>()>;
    // An action awaited inside an operation; the operation waits until it has finished.
    using Hook = std::function<QCoro::Task<void>()>;
    // An action awaited by a list read once its answer is made, given the operation's name
    // ("devices", "myPlaylists", "playlistItems", "albumTracks", "likedSongs", "search").
    using AnswerHook = std::function<QCoro::Task<void>(QString operation)>;
    using Call = MockSpotifyCall;

    static constexpr auto kUserID = "mock-user";
    static constexpr auto kUserName = "Mock Listener";
    static constexpr qint64 kStartPositionMS = 62000;
    static constexpr qint64 kSearchLimit = 10;
    static constexpr auto kNextPageLink = "mock://next";

    // The catalogue, shared by every instance and never changed.
    static const QList<SpotifyArtist> &fixtureArtists();
    static const QList<SpotifyAlbum> &fixtureAlbums();
    static const QList<SpotifyTrack> &fixtureTracks();
    static const QList<SpotifyPlaylist> &fixturePlaylists();
    static const QList<SpotifyDevice> &fixtureDevices();
    // Each fixture playlist's tracks: the track list rotated left by 5 × its position, cut
    // to its total.
    static QHash<QString, QList<SpotifyTrack>> initialPlaylistSongs();
    // The tracks a track search adds after the matching fixture tracks (24 for "song", else 2).
    static QList<SpotifyTrack> generatedTracks(const QString &query);
    // The two playlists a playlist search returns.
    static QList<SpotifyPlaylist> generatedPlaylists(const QString &query);
    // The items from offset (a negative one counts as 0), at most limit of them, with the
    // whole list's count and "mock://next" while more follow.
    template <class T>
    static SpotifyPage<T> makePage(const QList<T> &items, qint64 offset, qint64 limit);

    MockSpotifyService(bool signedIn, ReceiverNameFunction receiverName);

    bool isSignedIn() const override { return signedIn; }
    std::optional<QString> userID() const override;
    std::optional<QString> userName() const override;
    QCoro::Task<void> signIn(QString clientID) override;
    // Its sign-in never waits: nothing to cancel.
    void cancelSignIn() override {}
    void signOut() override { signedIn = false; }
    bool remembersSignIn() const override { return keepsSignIn; }

    QCoro::Task<SpotifySearchResponse> search(QString query, QList<SpotifySearchType> types,
                                              qint64 offset) override;
    QCoro::Task<SpotifyPage<SpotifyPlaylist>> myPlaylists(qint64 offset) override;
    QCoro::Task<SpotifyPage<SpotifyTrack>> playlistItems(QString playlistID, qint64 offset) override;
    QCoro::Task<SpotifyPage<SpotifyTrack>> albumTracks(SpotifyAlbum album, qint64 offset) override;
    QCoro::Task<SpotifyPage<SpotifyTrack>> likedSongs(qint64 offset) override;
    QCoro::Task<SpotifyPlaylist> createPlaylist(QString name) override;
    QCoro::Task<void> addToPlaylist(QString playlistID, QList<QString> uris) override;
    QCoro::Task<void> removeFromPlaylist(QString playlistID, QList<QString> uris) override;
    QCoro::Task<QList<SpotifyDevice>> devices() override;
    QCoro::Task<void> play(SpotifyPlayRequest request, std::optional<QString> deviceID) override;
    QCoro::Task<void> transfer(QString deviceID, bool play) override;
    QCoro::Task<std::optional<SpotifyPlaybackState>> playbackState() override;
    QCoro::Task<void> seek(QString deviceID, qint64 positionMS) override;
    QCoro::Task<SpotifyQueue> queue() override;
    QCoro::Task<SpotifyPlaylist> playlist(QString playlistID) override;
    QCoro::Task<bool> isSaved(QString uri) override;
    QCoro::Task<void> setSaved(QString uri, bool saved) override;

    // Sets the total of the first playlist with this id to the number of its tracks (absent
    // without a track list); nothing when no playlist has the id.
    void updatePlaylistTotal(const QString &playlistID);

    // The state, all of it open to tests. The operations change only signedIn, deviceList,
    // positionMS, calls, playlists, playlistSongs, saved, context and nowPlaying.
    bool signedIn;
    bool keepsSignIn = true; // false: a sign-in lasts for this session only
    // The name reported while signed in (none: the account shows no name).
    std::optional<QString> userNameWhileSignedIn = QString::fromLatin1(kUserName);
    ReceiverNameFunction receiverName; // called each time the device list is built afresh
    // Stored by a confirmed play request; while absent the list is built afresh each time.
    std::optional<QList<SpotifyDevice>> deviceList;
    qint64 positionMS = kStartPositionMS;
    std::optional<qint64> reportedPositionMS; // reported in place of positionMS when present
    bool playing = true;
    bool seekRestricted = false; // reported as actions.seeking
    bool emptyPlayback = false;  // playbackState reports nothing playing
    std::optional<SpotifyError> playbackError;
    std::optional<SpotifyError> seekError;
    Hook beforeSeek;        // awaited by seek before it applies the position
    Hook afterPlaybackRead; // awaited by playbackState between reading and returning
    Hook beforeSave;        // awaited by setSaved before it changes the library
    AnswerHook beforeAnswer; // awaited by the list reads between answering and returning
    std::optional<SpotifyError> playError;
    bool deferPlayConfirmation = false; // play only records the call
    QList<Call> calls;                  // oldest first, never trimmed
    QList<SpotifyPlaylist> playlists;   // newest created first
    QHash<QString, QList<SpotifyTrack>> playlistSongs;
    QSet<QString> saved;
    std::optional<SpotifyPlaybackContext> context;
    std::optional<SpotifyError> queueError;
    QList<SpotifyTrack> nextTracks;
    std::optional<SpotifyTrack> nowPlaying;

private:
    // Throws SpotifyError::notSignedIn while signed out.
    void check() const;
    // The stored device list, else one built afresh around the receiver's name.
    QList<SpotifyDevice> currentDevices() const;
    // The fixture tracks followed by the two generated for the empty query.
    static const QList<SpotifyTrack> &lookupTracks();
    static std::optional<SpotifyTrack> trackWithURI(const QString &uri);
    void applyPlayRequest(const SpotifyPlayRequest &request);
    // Awaits beforeAnswer, when set, for this operation.
    QCoro::Task<void> answered(QString operation) const;
};

template <class T>
SpotifyPage<T> MockSpotifyService::makePage(const QList<T> &items, qint64 offset, qint64 limit)
{
    offset = std::max<qint64>(offset, 0);
    SpotifyPage<T> page;
    const qint64 count = items.size();
    if (offset < count)
        page.items = items.mid(offset, std::min(limit, count - offset));
    page.offset = offset;
    page.total = count;
    if (offset + limit < count)
        page.next = QString::fromLatin1(kNextPageLink);
    return page;
}

} // namespace tw
