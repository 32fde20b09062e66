#include "spotify/MockSpotifyService.h"

namespace tw {

namespace {

template <class T>
QCoro::Task<T> notSignedIn()
{
    throw SpotifyError::notSignedIn();
    co_return T{};
}

template <>
QCoro::Task<void> notSignedIn<void>()
{
    throw SpotifyError::notSignedIn();
    co_return;
}

} // namespace


MockSpotifyService::MockSpotifyService(bool signedIn, ReceiverNameFunction receiverName)
    : signedIn_(signedIn), receiverName_(std::move(receiverName))
{
}

std::optional<QString> MockSpotifyService::userID() const
{
    return QString::fromLatin1(kUserID);
}

std::optional<QString> MockSpotifyService::userName() const
{
    if (!signedIn_)
        return std::nullopt;
    return QString::fromLatin1(kUserName);
}

std::optional<QString> MockSpotifyService::receiverName() const
{
    return receiverName_ ? receiverName_() : std::nullopt;
}

QCoro::Task<void> MockSpotifyService::signIn(QString) { return notSignedIn<void>(); }
QCoro::Task<SpotifySearchResponse> MockSpotifyService::search(QString, QList<SpotifySearchType>, qint64) { return notSignedIn<SpotifySearchResponse>(); }
QCoro::Task<SpotifyPage<SpotifyPlaylist>> MockSpotifyService::myPlaylists(qint64) { return notSignedIn<SpotifyPage<SpotifyPlaylist>>(); }
QCoro::Task<SpotifyPage<SpotifyTrack>> MockSpotifyService::playlistItems(QString, qint64) { return notSignedIn<SpotifyPage<SpotifyTrack>>(); }
QCoro::Task<SpotifyPage<SpotifyTrack>> MockSpotifyService::albumTracks(SpotifyAlbum, qint64) { return notSignedIn<SpotifyPage<SpotifyTrack>>(); }
QCoro::Task<SpotifyPage<SpotifyTrack>> MockSpotifyService::likedSongs(qint64) { return notSignedIn<SpotifyPage<SpotifyTrack>>(); }
QCoro::Task<SpotifyPlaylist> MockSpotifyService::createPlaylist(QString) { return notSignedIn<SpotifyPlaylist>(); }
QCoro::Task<void> MockSpotifyService::addToPlaylist(QString, QList<QString>) { return notSignedIn<void>(); }
QCoro::Task<void> MockSpotifyService::removeFromPlaylist(QString, QList<QString>) { return notSignedIn<void>(); }
QCoro::Task<QList<SpotifyDevice>> MockSpotifyService::devices() { return notSignedIn<QList<SpotifyDevice>>(); }
QCoro::Task<void> MockSpotifyService::play(SpotifyPlayRequest, std::optional<QString>) { return notSignedIn<void>(); }
QCoro::Task<void> MockSpotifyService::transfer(QString, bool) { return notSignedIn<void>(); }
QCoro::Task<std::optional<SpotifyPlaybackState>> MockSpotifyService::playbackState() { return notSignedIn<std::optional<SpotifyPlaybackState>>(); }
QCoro::Task<void> MockSpotifyService::seek(QString, qint64) { return notSignedIn<void>(); }
QCoro::Task<SpotifyQueue> MockSpotifyService::queue() { return notSignedIn<SpotifyQueue>(); }
QCoro::Task<SpotifyPlaylist> MockSpotifyService::playlist(QString) { return notSignedIn<SpotifyPlaylist>(); }
QCoro::Task<bool> MockSpotifyService::isSaved(QString) { return notSignedIn<bool>(); }
QCoro::Task<void> MockSpotifyService::setSaved(QString, bool) { return notSignedIn<void>(); }


} // namespace tw
