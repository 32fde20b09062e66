#pragma once
// SpotifyServicing: the one interface through which the Spotify store reaches Spotify. Every
// operation runs on the main thread; the asynchronous ones fail by throwing SpotifyError (or,
// for a playback snapshot that does not read, SpotifyDecodingError).
#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyDevice.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyPage.h"
#include "spotify/SpotifyPlayRequest.h"
#include "spotify/SpotifyPlayback.h"
#include "spotify/SpotifyPlaylist.h"
#include "spotify/SpotifySearch.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tw {

class SpotifyServicing {
public:
    virtual ~SpotifyServicing() = default;

    virtual bool isSignedIn() const = 0;
    // Waits until the stored sign-in has been read (signed out until then); at once by default.
    virtual QCoro::Task<void> storedSignInRead() { co_return; }
    virtual std::optional<QString> userID() const = 0;
    // The display name, else the user id; none while signed out.
    virtual std::optional<QString> userName() const = 0;
    virtual QCoro::Task<void> signIn(QString clientID) = 0;
    // Ends a sign-in still under way (one waiting for the browser) with signInCancelled.
    virtual void cancelSignIn() = 0;
    virtual void signOut() = 0;
    // Whether the sign-in held is kept for the next launch; false when it lasts only for this
    // session (no keyring took it).
    virtual bool remembersSignIn() const = 0;

    virtual QCoro::Task<SpotifySearchResponse> search(QString query, QList<SpotifySearchType> types,
                                                      qint64 offset) = 0;
    virtual QCoro::Task<SpotifyPage<SpotifyPlaylist>> myPlaylists(qint64 offset) = 0;
    // Entries without a track are left out; total still counts them.
    virtual QCoro::Task<SpotifyPage<SpotifyTrack>> playlistItems(QString playlistID, qint64 offset) = 0;
    // Tracks without an album carry the album asked for.
    virtual QCoro::Task<SpotifyPage<SpotifyTrack>> albumTracks(SpotifyAlbum album, qint64 offset) = 0;
    virtual QCoro::Task<SpotifyPage<SpotifyTrack>> likedSongs(qint64 offset) = 0;
    virtual QCoro::Task<SpotifyPlaylist> createPlaylist(QString name) = 0;
    virtual QCoro::Task<void> addToPlaylist(QString playlistID, QList<QString> uris) = 0;
    virtual QCoro::Task<void> removeFromPlaylist(QString playlistID, QList<QString> uris) = 0;
    // The devices that read, in reply order.
    virtual QCoro::Task<QList<SpotifyDevice>> devices() = 0;
    virtual QCoro::Task<void> play(SpotifyPlayRequest request, std::optional<QString> deviceID) = 0;
    virtual QCoro::Task<void> transfer(QString deviceID, bool play) = 0;
    // None when nothing plays.
    virtual QCoro::Task<std::optional<SpotifyPlaybackState>> playbackState() = 0;
    virtual QCoro::Task<void> seek(QString deviceID, qint64 positionMS) = 0;
    // Entries stay lossy; the caller skips the empty ones.
    virtual QCoro::Task<SpotifyQueue> queue() = 0;
    virtual QCoro::Task<SpotifyPlaylist> playlist(QString playlistID) = 0;
    virtual QCoro::Task<bool> isSaved(QString uri) = 0;
    virtual QCoro::Task<void> setSaved(QString uri, bool saved) = 0;
};

} // namespace tw
