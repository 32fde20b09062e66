#pragma once
// MockSpotifyService: the fixture Spotify service of mock launches and test runs. It never
// reaches the network, the keychain or a browser.
#include "spotify/SpotifyServicing.h"

#include <functional>

namespace tw {

class MockSpotifyService : public SpotifyServicing {
public:
    using ReceiverNameFunction = std::function<std::optional<QString>()>;

    static constexpr auto kUserID = "mock-user";
    static constexpr auto kUserName = "Mock Listener";

    MockSpotifyService(bool signedIn, ReceiverNameFunction receiverName);

    bool isSignedIn() const override { return signedIn_; }
    void setSignedIn(bool signedIn) { signedIn_ = signedIn; }
    std::optional<QString> userID() const override;
    std::optional<QString> userName() const override;
    void signOut() override { signedIn_ = false; }
    QCoro::Task<void> signIn(QString clientID) override;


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


    // The receiver's network name as the device list will show it.
    std::optional<QString> receiverName() const;

private:
    bool signedIn_;
    ReceiverNameFunction receiverName_;
};

} // namespace tw
