#pragma once
// What the search view shows of the store's last results: the sections present (songs,
// playlists, albums, artists, in that order, each only when it holds something), their titles,
// whether each offers "More", and the playlist, album and artist rows with what they do.
#include "spotify/SpotifyStoreTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

// A playlist, album or artist found by search.
struct SearchResultRow {
    QString id;
    std::optional<QList<SpotifyImage>> images;
    QString symbol;   // the artwork's placeholder
    QString title;
    QString subtitle; // empty: not drawn
    QString uri;      // what its play button plays, as a context
    // The section its row button opens (a playlist or an album); none: the row button plays.
    std::optional<SpotifyStoreSection> opens;

    friend bool operator==(const SearchResultRow &, const SearchResultRow &) = default;
};

struct SearchSection {
    SpotifySearchType kind;
    QString title;    // mixed case; shown upper-cased
    bool more = false; // Spotify has a further page of this kind
    QList<SpotifyTrack> songs;     // the songs section's rows
    QList<SearchResultRow> rows;   // the other sections' rows
};

QList<SearchSection> searchSections(const SpotifyStoreSearchResults &results);

// "Songs", "Playlists", "Albums", "Artists": a section's title in mixed case.
QString searchSectionTitle(SpotifySearchType kind);

// "Play <name>": the accessible name of a result row's play button.
QString searchPlayLabel(const QString &title);

} // namespace tw
