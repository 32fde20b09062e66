#pragma once
// The bottom row of the signed-in browser: the playing track's note, name and artists, the
// liked toggle (only while the saved state is known), the add-to-playlist menu, then at the
// trailing end the busy indicator and the store's status line. Reads the store on every
// change; the heart changes only when the store has the answer.
#include "ui/SpotifyBrowser/AddToPlaylistMenu.h"

#include <QWidget>

class QLabel;

namespace tw {

class PanelText;
class SpotifyBusyIndicator;
class SpotifyPlainButton;
class SpotifyStore;

class SpotifyNowPlayingBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;

    SpotifyNowPlayingBar(SpotifyStore &store, NewPlaylistCallback onNewPlaylist, QWidget *parent = nullptr);

    PanelText &trackName() const { return *name_; }
    PanelText &artists() const { return *artists_; }
    SpotifyPlainButton &likedToggle() const { return *liked_; }
    SpotifyPlainButton &addToPlaylist() const { return *add_; }
    SpotifyBusyIndicator &busyIndicator() const { return *busy_; }
    PanelText &statusLine() const { return *status_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Caps the texts at their fair shares of the room the other items leave.
    void shareTextRoom();

    SpotifyStore &store_;
    QLabel *note_;
    PanelText *name_;
    PanelText *artists_;
    SpotifyPlainButton *liked_;
    SpotifyPlainButton *add_;
    SpotifyBusyIndicator *busy_;
    PanelText *status_;
};

} // namespace tw
