/*
 * Keeps the browser's state and announces each change through a signal. Most writes go through
 * setters that drop an equal value, so a signal means the value differs. Search replies pass
 * through appended(), which works on a copy, and reach the held results by setResults(). Playlist
 * counts are likewise changed on a copy and then set, while removeTracksInPlace() edits the open
 * list directly and has to emit its signal itself.
 */
#include "spotify/SpotifyStoreBrowsing.h"

#include "spotify/SpotifyStoreField.h"

#include <algorithm>
#include <map>

namespace tw {

namespace {

// Adds one page to the list of its type and records where the next page starts. A type without an
// entry in `next` has no further page known. For example, a list of 20 that gets 20 more items and
// a next offset of 40 ends with 40 items and next[type] = 40; a last page erases the entry.
template <class T>
void appendPage(QList<T> &list, std::map<SpotifySearchType, qint64> &next,
                const std::optional<SpotifyPage<T>> &page, SpotifySearchType type)
{
    // A reply without this type leaves both its list and its offset alone, so one type can load
    // more without disturbing the others.
    if (!page)
        return;
    list.append(page->items);
    if (const std::optional<qint64> offset = nextPageOffset(*page))
        next[type] = *offset;
    else
        next.erase(type);
}

} // namespace

// clang-format off
void SpotifyStoreBrowsing::setBrowserShown(bool v) { assignObserved(this, browserShown_, v, &SpotifyStoreBrowsing::browserShownChanged); }
void SpotifyStoreBrowsing::setSection(const SpotifyStoreSection &v) { assignObserved(this, section_, v, &SpotifyStoreBrowsing::sectionChanged); }
void SpotifyStoreBrowsing::setQuery(const QString &v) { assignObserved(this, query_, v, &SpotifyStoreBrowsing::queryChanged); }
void SpotifyStoreBrowsing::setSearchedQuery(const QString &v) { assignObserved(this, searchedQuery_, v, &SpotifyStoreBrowsing::searchedQueryChanged); }
void SpotifyStoreBrowsing::setResults(const SpotifyStoreSearchResults &v) { assignObserved(this, results_, v, &SpotifyStoreBrowsing::resultsChanged); }
void SpotifyStoreBrowsing::setSearching(bool v) { assignObserved(this, searching_, v, &SpotifyStoreBrowsing::searchingChanged); }
void SpotifyStoreBrowsing::setPlaylists(const QList<SpotifyPlaylist> &v) { assignObserved(this, playlists_, v, &SpotifyStoreBrowsing::playlistsChanged); }
void SpotifyStoreBrowsing::setPlaylistsNextOffset(std::optional<qint64> v) { assignObserved(this, playlistsNextOffset_, v, &SpotifyStoreBrowsing::playlistsNextOffsetChanged); }
void SpotifyStoreBrowsing::setTrackList(const std::optional<SpotifyStoreTrackList> &v) { assignObserved(this, trackList_, v, &SpotifyStoreBrowsing::trackListChanged); }
void SpotifyStoreBrowsing::setMessage(const std::optional<QString> &v) { assignObserved(this, message_, v, &SpotifyStoreBrowsing::messageChanged); }
// clang-format on

SpotifyStoreSearchResults SpotifyStoreBrowsing::appended(SpotifyStoreSearchResults results,
                                                         const SpotifySearchResponse &response)
{
    // `results` is this function's own copy, so the caller's value stays as it was and can be
    // compared with the outcome.
    appendPage(results.tracks, results.next, response.tracks, SpotifySearchType::track);
    appendPage(results.playlists, results.next, response.playlists, SpotifySearchType::playlist);
    appendPage(results.albums, results.next, response.albums, SpotifySearchType::album);
    appendPage(results.artists, results.next, response.artists, SpotifySearchType::artist);
    return results;
}

void SpotifyStoreBrowsing::appendSearchResponse(const SpotifySearchResponse &response)
{
    // A reply that holds no pages gives equal results, and then no signal is sent.
    setResults(appended(results_, response));
}

void SpotifyStoreBrowsing::removeTracksInPlace(const QString &uri)
{
    // This changes the held list directly and so bypasses setTrackList() and its signal. Several
    // rows with the same uri all go.
    if (trackList_)
        trackList_->tracks.removeIf([&uri](const SpotifyTrack &track) { return track.uri == uri; });
    Q_EMIT trackListChanged();
}

void SpotifyStoreBrowsing::adjustPlaylistTotal(const QString &playlistID, qint64 change)
{
    // The edit needs a copy: setPlaylists() compares with the held list, and a change made there
    // first would look equal and emit nothing.
    QList<SpotifyPlaylist> changed = playlists_;
    const auto it = std::find_if(changed.begin(), changed.end(),
                                 [&playlistID](const SpotifyPlaylist &playlist) { return playlist.id == playlistID; });
    if (it == changed.end())
        return;
    // A missing total counts as 0, so +1 makes it 1. A total of 0 with -1 stays 0, which is an
    // equal list and sends no signal.
    it->total = std::max<qint64>(0, it->total.value_or(0) + change);
    setPlaylists(changed);
}

bool SpotifyStoreBrowsing::trackListShowsPlaylist(const SpotifyPlaylist &playlist) const
{
    // The pointer leads into the open track list and is null when its section is not a playlist,
    // so it must not be kept past a change of that list.
    const SpotifyPlaylist *shown = trackList_ ? trackList_->section.playlist() : nullptr;
    return shown && shown->id == playlist.id;
}

void SpotifyStoreBrowsing::forgetAccount()
{
    // Going through the setters means that only the parts that held something send a signal.
    setResults({});
    setPlaylists({});
    setTrackList(std::nullopt);
}

} // namespace tw
