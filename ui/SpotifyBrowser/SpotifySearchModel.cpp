/*
 * Turns the store's search results into the sections and rows that the search view draws. Songs
 * are passed on as tracks, while playlists, albums and artists each go through a small converter
 * into one common row type. The order of the add calls is the order of the sections, and a kind
 * without results gets none.
 */
#include "ui/SpotifyBrowser/SpotifySearchModel.h"

#include <QCoreApplication>

namespace tw {

namespace {
// Free functions have no tr of their own, so the strings are looked up in the "SpotifySearchView"
// context; changing that name would lose their translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("SpotifySearchView", text);
}

SearchResultRow playlistRow(const SpotifyPlaylist &playlist)
{
    // Stays empty unless both the owner and its display name are present; the row then draws its
    // title alone.
    QString owner;
    if (playlist.owner && playlist.owner->displayName)
        owner = *playlist.owner->displayName;
    return {playlist.id, playlist.images, QStringLiteral("music.note.list"), playlist.name, owner, playlist.uri,
            SpotifyStoreSection::of(playlist)};
}

SearchResultRow albumRow(const SpotifyAlbum &album)
{
    return {album.id, album.images, QStringLiteral("square.stack"), album.name, album.artistNames(), album.uri,
            SpotifyStoreSection::of(album)};
}

SearchResultRow artistRow(const SpotifyArtist &artist)
{
    // Without a section to open, the row button plays the artist.
    return {artist.id, artist.images, QStringLiteral("person"), artist.name, QString(), artist.uri, std::nullopt};
}

template <class T>
QList<SearchResultRow> rowsOf(const QList<T> &items, SearchResultRow (*make)(const T &))
{
    QList<SearchResultRow> rows;
    for (const T &item : items)
        rows.append(make(item));
    return rows;
}
} // namespace

QList<SearchSection> searchSections(const SpotifyStoreSearchResults &results)
{
    QList<SearchSection> sections;
    const auto add = [&results, &sections](SpotifySearchType kind, QList<SpotifyTrack> songs, QList<SearchResultRow> rows) {
        if (songs.isEmpty() && rows.isEmpty())
            return;
        // An entry for the kind in `next` is what turns "More" on.
        sections.append({kind, searchSectionTitle(kind), results.next.count(kind) > 0, std::move(songs), std::move(rows)});
    };
    add(SpotifySearchType::track, results.tracks, {});
    add(SpotifySearchType::playlist, {}, rowsOf(results.playlists, playlistRow));
    add(SpotifySearchType::album, {}, rowsOf(results.albums, albumRow));
    add(SpotifySearchType::artist, {}, rowsOf(results.artists, artistRow));
    return sections;
}

QString searchSectionTitle(SpotifySearchType kind)
{
    switch (kind) {
    case SpotifySearchType::track:
        return tr("Songs");
    case SpotifySearchType::playlist:
        return tr("Playlists");
    case SpotifySearchType::album:
        return tr("Albums");
    case SpotifySearchType::artist:
        return tr("Artists");
    }
    // Reached only by a value outside the four cases.
    return {};
}

QString searchPlayLabel(const QString &title)
{
    return tr("Play ") + title;
}

} // namespace tw
