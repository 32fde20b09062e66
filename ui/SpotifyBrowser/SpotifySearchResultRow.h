#pragma once
// A playlist, album or artist found by search: a row button (cover, title, optional subtitle;
// it opens the playlist or album, or plays the artist) and a round "Play <name>" button. A row
// can be given another result (the search view reuses its rows).
#include "ui/SpotifyBrowser/SpotifySearchModel.h"

#include <QAbstractButton>
#include <QWidget>

namespace tw {

class SpotifyArtworkTile;
class SpotifyPlainButton;

// The row button: the cover (painted, no child widget) and the two lines of text, the whole
// area clickable.
class SpotifySearchResultButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SpotifySearchResultButton(QWidget *parent = nullptr);

    void setRow(const SearchResultRow &row);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpotifyArtworkTile *artwork_;
    QString title_;
    QString subtitle_;
};

class SpotifySearchResultRow : public QWidget {
    Q_OBJECT
public:
    explicit SpotifySearchResultRow(QWidget *parent = nullptr);

    void setRow(const SearchResultRow &row);
    const SearchResultRow &row() const { return row_; }
    SpotifySearchResultButton &rowButton() const { return *button_; }
    SpotifyPlainButton &playButton() const { return *play_; }

private:
    SearchResultRow row_;
    SpotifySearchResultButton *button_;
    SpotifyPlainButton *play_;
};

} // namespace tw
