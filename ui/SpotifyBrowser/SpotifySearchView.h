#pragma once
// The browser's search page on the display glass: the query row, then the results of the last
// search in up to four sections (songs, playlists, albums, artists) with "More" per kind. A
// song plays alone; a playlist or album row opens its track list; an artist row and every
// "Play <name>" button play that item. Holds nothing of its own: it reads and drives the store,
// and keeps its row widgets across store changes, giving them new content.
#include "spotify/SpotifyPlayRequest.h"
#include "spotify/SpotifyStoreTypes.h"
#include "ui/SpotifyBrowser/AddToPlaylistMenu.h"

#include <QList>
#include <QWidget>

#include <array>

namespace tw {

class SpotifySearchField;
class SpotifySearchResultRow;
class SpotifySearchSectionView;
class SpotifyStore;
class SpotifyTrackRow;

class SpotifySearchView : public QWidget {
    Q_OBJECT
public:
    SpotifySearchView(SpotifyStore &store, NewPlaylistCallback onNewPlaylist, QWidget *parent = nullptr);

    // Shows a playlist's or album's track list: section, no message, a new empty list, then
    // its first page.
    void open(const SpotifyStoreSection &section);

    SpotifySearchField &searchField() const { return *field_; }
    // Songs, playlists, albums, artists, in that order (hidden while empty).
    SpotifySearchSectionView &section(SpotifySearchType kind) const { return *sections_[size_t(kind)]; }
    const QList<SpotifyTrackRow *> &songRows() const { return songRows_; }
    const QList<SpotifySearchResultRow *> &resultRows(SpotifySearchType kind) const { return resultRows_[size_t(kind)]; }

private:
    void refresh();
    void play(SpotifyPlayRequest request);

    SpotifyStore &store_;
    NewPlaylistCallback onNewPlaylist_;
    SpotifySearchField *field_;
    std::array<SpotifySearchSectionView *, 4> sections_{};
    QList<SpotifyTrackRow *> songRows_;
    std::array<QList<SpotifySearchResultRow *>, 4> resultRows_; // the songs' entry stays empty
};

} // namespace tw
