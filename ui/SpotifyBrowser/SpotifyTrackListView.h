#pragma once
// The detail pane of a playlist, an album or Liked Songs: the header, a thin rule, the list's
// own message, then the songs as numbered rows in a scrolling column that ends with a small
// busy indicator while a page loads, else "More" while further pages exist. It shows the store's
// track list (nothing without one) and keeps its rows, giving them new songs as the list
// changes, so a page arriving or a song removed does not rebuild the column.
#include "spotify/SpotifyStoreTypes.h"
#include "ui/SpotifyBrowser/AddToPlaylistMenu.h"

#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class SpotifyBusyIndicator;
class SpotifyPlainButton;
class SpotifyStore;
class SpotifyTrackListHeader;
class SpotifyTrackRow;

class SpotifyTrackListView : public QWidget {
    Q_OBJECT
public:
    SpotifyTrackListView(SpotifyStore &store, NewPlaylistCallback onNewPlaylist, QWidget *parent = nullptr);

    SpotifyTrackListHeader &header() const { return *header_; }
    QLabel &messageLabel() const { return *message_; }
    QScrollArea &scrollArea() const { return *scroll_; }
    // The rows in list order; the first plays position 0.
    const QList<SpotifyTrackRow *> &rows() const { return rows_; }
    SpotifyBusyIndicator &busyIndicator() const { return *busy_; }
    SpotifyPlainButton &moreButton() const { return *more_; }

private:
    void refresh();
    void refreshRows();

    SpotifyStore &store_;
    NewPlaylistCallback onNewPlaylist_;
    QWidget *content_;
    SpotifyTrackListHeader *header_;
    QLabel *message_;
    QScrollArea *scroll_;
    QVBoxLayout *column_;
    QList<SpotifyTrackRow *> rows_;
    SpotifyBusyIndicator *busy_;
    SpotifyPlainButton *more_;
    std::optional<SpotifyStoreSection> shownSection_; // another section scrolls back to the top
};

} // namespace tw
