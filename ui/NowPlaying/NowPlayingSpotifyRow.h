#pragma once
// The Spotify row of the now-playing panel: "Browse Spotify", the search field, the playlist
// control (a menu of the user's playlists, or a status text) and the store's message line.
// Store actions that take time run as detached tasks that outlive the panel.
#include "ui/NowPlaying/NowPlayingModel.h"

#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QColor>
#include <QWidget>

class QLineEdit;
class QMenu;

namespace tw {

class PanelText;
class SpotifyStore;

// The menu form of the playlist control: its text with a chevron; a click opens the menu.
class PanelMenuButton : public TintedButton {
    Q_OBJECT
public:
    explicit PanelMenuButton(QWidget *parent = nullptr);

    void setLabel(const QString &text, const QString &accessibleName);
    QString label() const { return label_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void appeared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString label_;
};

class NowPlayingSpotifyRow : public QWidget {
    Q_OBJECT
public:
    NowPlayingSpotifyRow(SpotifyStore &spotify, QWidget *parent = nullptr);

    void setState(const SpotifyControlsState &state);
    void setTint(const QColor &tint);
    void setScale(double s);
    double naturalHeight() const;

    PanelButton &browseButton() const { return *browse_; }
    QLineEdit &searchField() const { return *search_; }
    PanelMenuButton &playlistButton() const { return *playlistButton_; }
    PanelText &playlistStatus() const { return *playlistStatus_; }
    PanelText &messageLine() const { return *message_; }
    QMenu &playlistMenu() const { return *menu_; }
    // Fills the menu from the store (done each time it opens).
    void fillMenu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void loadFirstPlaylistsIfEmpty();
    QRectF searchFrame() const;

    SpotifyStore &spotify_;
    SpotifyControlsState state_;
    QColor tint_;
    double scale_ = 1.0;
    PanelButton *browse_;
    QLineEdit *search_;
    PanelMenuButton *playlistButton_;
    PanelText *playlistStatus_;
    PanelText *message_;
    QMenu *menu_;
};

} // namespace tw
