#pragma once
// SpotifyWebService: the Spotify service over the Web API. The signed-in state is the sign-in's
// tokens; each operation picks its endpoint, lets the API client send and decode it, and
// reshapes a few replies. It keeps no state of its own.
#include "spotify/SpotifyAPIClient.h"
#include "spotify/SpotifyAuth.h"
#include "spotify/SpotifyServicing.h"

#include <memory>

namespace tw {

class SpotifyWebService : public SpotifyServicing {
public:
    SpotifyWebService(std::shared_ptr<SpotifyAuth> auth, std::shared_ptr<SpotifyAPIClient> client);

    SpotifyAuth &auth() const { return *auth_; }

    bool isSignedIn() const override;
    QCoro::Task<void> storedSignInRead() override;
    std::optional<QString> userID() const override;
    std::optional<QString> userName() const override;
    // The sign-in, then the user's profile; a profile that cannot be read signs out again.
    QCoro::Task<void> signIn(QString clientID) override;
    void cancelSignIn() override;
    void signOut() override;
    bool remembersSignIn() const override;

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
    // None for an empty reply; a body that is no snapshot fails with its decoding error.
    QCoro::Task<std::optional<SpotifyPlaybackState>> playbackState() override;
    QCoro::Task<void> seek(QString deviceID, qint64 positionMS) override;
    QCoro::Task<SpotifyQueue> queue() override;
    QCoro::Task<SpotifyPlaylist> playlist(QString playlistID) override;
    QCoro::Task<bool> isSaved(QString uri) override;
    QCoro::Task<void> setSaved(QString uri, bool saved) override;

private:
    std::shared_ptr<SpotifyAuth> auth_;
    std::shared_ptr<SpotifyAPIClient> client_;
};

} // namespace tw
