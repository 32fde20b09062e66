#pragma once
// SpotifyWebService: the Spotify service over the Web API. Until the Web API client and the
// keychain token store are in place it holds no sign-in: every launch starts signed out and
// every operation fails with SpotifyError::notSignedIn.
#include "spotify/SpotifyServicing.h"

namespace tw {

class SpotifyWebService : public SpotifyServicing {
public:
    // keychainService and keychainAccount name the keychain item of the stored sign-in.
    SpotifyWebService(QString keychainService, QString keychainAccount);

    bool isSignedIn() const override { return false; }
    std::optional<QString> userID() const override { return std::nullopt; }
    std::optional<QString> userName() const override { return std::nullopt; }
    QCoro::Task<void> signIn(QString clientID) override;
    void signOut() override {}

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

    QString keychainService() const { return keychainService_; }
    QString keychainAccount() const { return keychainAccount_; }

private:
    QString keychainService_;
    QString keychainAccount_;
};

} // namespace tw
