#pragma once
// The Spotify store's value types: what the browser sheet shows (Section), the open track list
// (TrackList) and the results of the last search (SearchResults), with the paging rule they share.
#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyPage.h"
#include "spotify/SpotifyPlaylist.h"
#include "spotify/SpotifySearch.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace tw {

// What the browser sheet shows: the search page, Liked Songs, one playlist or one album. A
// playlist or album section holds the whole value it was opened with and equals another only
// when every field does (the same playlist with another song count is another section).
class SpotifyStoreSection {
public:
    struct Search {
        friend bool operator==(const Search &, const Search &) = default;
    };
    struct Liked {
        friend bool operator==(const Liked &, const Liked &) = default;
    };

    SpotifyStoreSection() = default;
    static SpotifyStoreSection search() { return SpotifyStoreSection(std::in_place_type<Search>); }
    static SpotifyStoreSection liked() { return SpotifyStoreSection(std::in_place_type<Liked>); }
    static SpotifyStoreSection of(SpotifyPlaylist playlist)
    {
        return SpotifyStoreSection(std::in_place_type<SpotifyPlaylist>, std::move(playlist));
    }
    static SpotifyStoreSection of(SpotifyAlbum album)
    {
        return SpotifyStoreSection(std::in_place_type<SpotifyAlbum>, std::move(album));
    }

    bool isSearch() const { return std::holds_alternative<Search>(value_); }
    bool isLiked() const { return std::holds_alternative<Liked>(value_); }
    const SpotifyPlaylist *playlist() const { return std::get_if<SpotifyPlaylist>(&value_); }
    const SpotifyAlbum *album() const { return std::get_if<SpotifyAlbum>(&value_); }
    // 0 search, 1 liked, 2 playlist, 3 album.
    int position() const { return int(value_.index()); }

    friend bool operator==(const SpotifyStoreSection &, const SpotifyStoreSection &) = default;

private:
    using Value = std::variant<Search, Liked, SpotifyPlaylist, SpotifyAlbum>;
    // The alternative is built in place: no temporary variant is moved into the member.
    template <class T, class... Args>
    explicit SpotifyStoreSection(std::in_place_type_t<T> type, Args &&...args)
        : value_(type, std::forward<Args>(args)...)
    {
    }
    Value value_;
};

size_t qHash(const SpotifyStoreSection &section, size_t seed = 0);

// The track list the browser sheet shows for a playlist, an album or Liked Songs.
struct SpotifyStoreTrackList {
    SpotifyStoreSection section;
    QList<SpotifyTrack> tracks;
    std::optional<qint64> nextOffset; // absent: no further page
    bool loading = false;
    std::optional<QString> message; // the list's own error text

    friend bool operator==(const SpotifyStoreTrackList &, const SpotifyStoreTrackList &) = default;
};

// The results of the last search; `next` holds the offset of the next page of each type that
// has one.
struct SpotifyStoreSearchResults {
    QList<SpotifyTrack> tracks;
    QList<SpotifyPlaylist> playlists;
    QList<SpotifyAlbum> albums;
    QList<SpotifyArtist> artists;
    std::map<SpotifySearchType, qint64> next;

    friend bool operator==(const SpotifyStoreSearchResults &, const SpotifyStoreSearchResults &) = default;
};

// The offset of the page after this one: the page's reported offset plus the items it
// delivered, while the page says more follow; absent otherwise.
template <class T>
std::optional<qint64> nextPageOffset(const SpotifyPage<T> &page)
{
    if (!page.next)
        return std::nullopt;
    return page.offset + page.items.size();
}

} // namespace tw
