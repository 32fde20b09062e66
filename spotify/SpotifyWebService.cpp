#include "spotify/SpotifyWebService.h"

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

SpotifyWebService::SpotifyWebService(QString keychainService, QString keychainAccount)
    : keychainService_(std::move(keychainService)), keychainAccount_(std::move(keychainAccount))
{
}

QCoro::Task<void> SpotifyWebService::signIn(QString) { return notSignedIn<void>(); }
QCoro::Task<SpotifySearchResponse> SpotifyWebService::search(QString, QList<SpotifySearchType>, qint64) { return notSignedIn<SpotifySearchResponse>(); }
QCoro::Task<SpotifyPage<SpotifyPlaylist>> SpotifyWebService::myPlaylists(qint64) { return notSignedIn<SpotifyPage<SpotifyPlaylist>>(); }
QCoro::Task<SpotifyPage<SpotifyTrack>> SpotifyWebService::playlistItems(QString, qint64) { return notSignedIn<SpotifyPage<SpotifyTrack>>(); }
QCoro::Task<SpotifyPage<SpotifyTrack>> SpotifyWebService::albumTracks(SpotifyAlbum, qint64) { return notSignedIn<SpotifyPage<SpotifyTrack>>(); }
QCoro::Task<SpotifyPage<SpotifyTrack>> SpotifyWebService::likedSongs(qint64) { return notSignedIn<SpotifyPage<SpotifyTrack>>(); }
QCoro::Task<SpotifyPlaylist> SpotifyWebService::createPlaylist(QString) { return notSignedIn<SpotifyPlaylist>(); }
QCoro::Task<void> SpotifyWebService::addToPlaylist(QString, QList<QString>) { return notSignedIn<void>(); }
QCoro::Task<void> SpotifyWebService::removeFromPlaylist(QString, QList<QString>) { return notSignedIn<void>(); }
QCoro::Task<QList<SpotifyDevice>> SpotifyWebService::devices() { return notSignedIn<QList<SpotifyDevice>>(); }
QCoro::Task<void> SpotifyWebService::play(SpotifyPlayRequest, std::optional<QString>) { return notSignedIn<void>(); }
QCoro::Task<void> SpotifyWebService::transfer(QString, bool) { return notSignedIn<void>(); }
QCoro::Task<std::optional<SpotifyPlaybackState>> SpotifyWebService::playbackState() { return notSignedIn<std::optional<SpotifyPlaybackState>>(); }
QCoro::Task<void> SpotifyWebService::seek(QString, qint64) { return notSignedIn<void>(); }
QCoro::Task<SpotifyQueue> SpotifyWebService::queue() { return notSignedIn<SpotifyQueue>(); }
QCoro::Task<SpotifyPlaylist> SpotifyWebService::playlist(QString) { return notSignedIn<SpotifyPlaylist>(); }
QCoro::Task<bool> SpotifyWebService::isSaved(QString) { return notSignedIn<bool>(); }
QCoro::Task<void> SpotifyWebService::setSaved(QString, bool) { return notSignedIn<void>(); }

} // namespace tw
