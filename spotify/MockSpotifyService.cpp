// MockSpotifyService: sign-in, search, browsing, playlist edits and the saved library. The
// player's operations are in MockSpotifyPlayer.cpp, the catalogue in MockSpotifyCatalogue.cpp.
#include "spotify/MockSpotifyService.h"

#include "platform/UnicodeText.h"

namespace tw {

namespace {

// The whole list as one page.
template <class T>
SpotifyPage<T> wholePage(const QList<T> &items)
{
    // Offset 0, a total equal to the item count and no next link, which is why the reads using it
    // can ignore the offset they are given.
    return {items, 0, items.size(), std::nullopt};
}

QList<SpotifyTrack> matchingFixtureTracks(const QString &query)
{
    const QString wanted = query.toLower();
    QList<SpotifyTrack> out;
    for (const SpotifyTrack &track : MockSpotifyService::fixtureTracks()) {
        // Name and artists are searched as one text: "harbor" finds "Harbor Song" and also "Low
        // Tide", by Harbor Lights. An empty query finds all twelve.
        const QString text = (track.name + QLatin1Char(' ') + track.artistNames()).toLower();
        if (wanted.isEmpty() || text.contains(wanted))
            out.append(track);
    }
    return out;
}

} // namespace

// Starts with "Midnight Drive" both playing and saved, and "Low Tide" queued. The playlists and
// their songs are this instance's own copies, so edits leave the shared catalogue alone.
MockSpotifyService::MockSpotifyService(bool signedIn, ReceiverNameFunction receiverName)
    : signedIn(signedIn),
      receiverName(std::move(receiverName)),
      playlists(fixturePlaylists()),
      playlistSongs(initialPlaylistSongs()),
      saved{fixtureTracks().at(0).uri},
      nextTracks{fixtureTracks().at(1)},
      nowPlaying(fixtureTracks().at(0))
{
}

// The operations that need an account call this before logging, so a refused request leaves no
// entry in calls. In a coroutine the error reaches the caller through the awaited task.
void MockSpotifyService::check() const
{
    if (!signedIn)
        throw SpotifyError::notSignedIn();
}

std::optional<QString> MockSpotifyService::userID() const
{
    return QString::fromLatin1(kUserID);
}

std::optional<QString> MockSpotifyService::userName() const
{
    if (!signedIn)
        return std::nullopt;
    return userNameWhileSignedIn;
}

// Any id that is not blank signs in; a blank one leaves signedIn as it was.
QCoro::Task<void> MockSpotifyService::signIn(QString clientID)
{
    // Spaces and tabs around the id do not count; line breaks do.
    if (unicode::trimmedWhiteSpace(clientID).isEmpty())
        throw SpotifyError::noClientID();
    signedIn = true;
    co_return;
}

QCoro::Task<SpotifySearchResponse> MockSpotifyService::search(QString query, QList<SpotifySearchType> types,
                                                              qint64 offset)
{
    check();
    calls.append(Call::search(query, types, offset));
    // Only the parts asked for are filled, and before the hook runs. Albums and artists are paged
    // from the whole catalogue, whatever the query.
    SpotifySearchResponse response;
    if (types.contains(SpotifySearchType::track))
        response.tracks = makePage(matchingFixtureTracks(query) + generatedTracks(query), offset, kSearchLimit);
    if (types.contains(SpotifySearchType::playlist))
        response.playlists = makePage(generatedPlaylists(query), offset, kSearchLimit);
    if (types.contains(SpotifySearchType::album))
        response.albums = makePage(fixtureAlbums(), offset, kSearchLimit);
    if (types.contains(SpotifySearchType::artist))
        response.artists = makePage(fixtureArtists(), offset, kSearchLimit);
    co_await answered(QStringLiteral("search"));
    co_return response;
}

QCoro::Task<SpotifyPage<SpotifyPlaylist>> MockSpotifyService::myPlaylists(qint64)
{
    check();
    const SpotifyPage<SpotifyPlaylist> page = wholePage(playlists);
    co_await answered(QStringLiteral("myPlaylists"));
    co_return page;
}

QCoro::Task<SpotifyPage<SpotifyTrack>> MockSpotifyService::playlistItems(QString playlistID, qint64)
{
    check();
    const auto found = playlistSongs.constFind(playlistID);
    if (found == playlistSongs.constEnd())
        throw SpotifyError::notYourPlaylist();
    // The page copies the songs, so no iterator into playlistSongs is needed once the hook runs; a
    // hook that edits the hash could invalidate it.
    const SpotifyPage<SpotifyTrack> page = wholePage(*found);
    co_await answered(QStringLiteral("playlistItems"));
    co_return page;
}

// Only the id of the given album matters: "al1" gives t1, t4, t7, t9 and t12.
QCoro::Task<SpotifyPage<SpotifyTrack>> MockSpotifyService::albumTracks(SpotifyAlbum album, qint64)
{
    check();
    QList<SpotifyTrack> tracks;
    for (const SpotifyTrack &track : fixtureTracks())
        if (track.album && track.album->id == album.id)
            tracks.append(track);
    co_await answered(QStringLiteral("albumTracks"));
    co_return wholePage(tracks);
}

QCoro::Task<SpotifyPage<SpotifyTrack>> MockSpotifyService::likedSongs(qint64)
{
    check();
    // Walking the catalogue gives its order, not the order of saving, and leaves out saved uris
    // that are not fixture tracks, such as "spotify:track:more1".
    QList<SpotifyTrack> tracks;
    for (const SpotifyTrack &track : fixtureTracks())
        if (saved.contains(track.uri))
            tracks.append(track);
    co_await answered(QStringLiteral("likedSongs"));
    co_return wholePage(tracks);
}

QCoro::Task<SpotifyPlaylist> MockSpotifyService::createPlaylist(QString name)
{
    check();
    calls.append(Call::create(name));
    // Counted before the new entry goes in: with the four fixture playlists the first id is
    // "new4", the next "new5". Ids stay distinct as long as no playlist is taken out, which none
    // of the operations does.
    const QString id = QStringLiteral("new%1").arg(playlists.size());
    const SpotifyPlaylist playlist{id, name, QStringLiteral("spotify:playlist:") + id,
                                   SpotifyUserRef{QString::fromLatin1(kUserID), QString::fromLatin1(kUserName)},
                                   std::nullopt, std::nullopt, 0};
    playlists.prepend(playlist);
    // Without this empty list playlistItems would refuse the new playlist with notYourPlaylist.
    playlistSongs.insert(id, {});
    co_return playlist;
}

QCoro::Task<void> MockSpotifyService::addToPlaylist(QString playlistID, QList<QString> uris)
{
    check();
    calls.append(Call::add(playlistID, uris));
    // operator[] creates an empty list for an id that has none. Uris that resolve to no track are
    // skipped, and a uri given twice is added twice.
    QList<SpotifyTrack> &songs = playlistSongs[playlistID];
    for (const QString &uri : uris)
        if (const auto track = trackWithURI(uri))
            songs.append(*track);
    updatePlaylistTotal(playlistID);
    co_return;
}

QCoro::Task<void> MockSpotifyService::removeFromPlaylist(QString playlistID, QList<QString> uris)
{
    check();
    calls.append(Call::remove(playlistID, uris));
    const auto found = playlistSongs.find(playlistID);
    // Every copy of a listed track goes, not just the first. An unknown id changes nothing, as
    // find adds no entry.
    if (found != playlistSongs.end())
        found->removeIf([&uris](const SpotifyTrack &track) { return uris.contains(track.uri); });
    updatePlaylistTotal(playlistID);
    co_return;
}

void MockSpotifyService::updatePlaylistTotal(const QString &playlistID)
{
    for (SpotifyPlaylist &playlist : playlists) {
        if (playlist.id != playlistID)
            continue;
        const auto found = playlistSongs.constFind(playlistID);
        playlist.total = found == playlistSongs.constEnd() ? std::nullopt : std::optional<qint64>(found->size());
        return;
    }
}

QCoro::Task<SpotifyPlaylist> MockSpotifyService::playlist(QString playlistID)
{
    check();
    for (const SpotifyPlaylist &playlist : playlists)
        if (playlist.id == playlistID)
            co_return playlist;
    // An unknown id fails as a signed-out service does.
    throw SpotifyError::notSignedIn();
}

// Answers without a sign-in check and without a log entry.
QCoro::Task<bool> MockSpotifyService::isSaved(QString uri)
{
    co_return saved.contains(uri);
}

QCoro::Task<void> MockSpotifyService::setSaved(QString uri, bool isSaved)
{
    calls.append(Call::setSaved(uri, isSaved));
    // While the hook waits, isSaved still gives the old answer, though the call is already logged.
    if (const Hook hook = beforeSave)
        co_await hook();
    if (isSaved)
        saved.insert(uri);
    else
        saved.remove(uri);
    co_return;
}

QCoro::Task<void> MockSpotifyService::answered(QString operation) const
{
    if (const AnswerHook hook = beforeAnswer)
        co_await hook(std::move(operation));
}

const QList<SpotifyTrack> &MockSpotifyService::lookupTracks()
{
    // Generated ids are the same for every query, so "spotify:track:more1" resolves to "Song 13"
    // even when a search showed it as "Jazz 13"; "more3" and above resolve to nothing.
    static const QList<SpotifyTrack> tracks = fixtureTracks() + generatedTracks(QString());
    return tracks;
}

std::optional<SpotifyTrack> MockSpotifyService::trackWithURI(const QString &uri)
{
    for (const SpotifyTrack &track : lookupTracks())
        if (track.uri == uri)
            return track;
    return std::nullopt;
}

} // namespace tw
