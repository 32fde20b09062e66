#pragma once
// The Spotify browser: a window-modal dialog "Spotify" of 940 x 640 over the main window, on
// the brushed-metal face. Signed in: the device button, the sidebar (search, liked songs,
// playlists), the display glass with the detail pane, and the now-playing bar; signed out: a
// prompt that leads to the settings. "Done", Escape and closing write browserShown false.
#include "platform/CancelToken.h"
#include "spotify/SpotifyCatalogue.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tw {

class HardwareButton;
class SpotifyDeviceButton;
class SpotifyDevicePopover;
class SpotifyNewPlaylistDialog;
class SpotifyNowPlayingBar;
class SpotifySearchView;
class SpotifySidebarRow;
class SpotifyStore;
class SpotifyTrackListView;

class SpotifyBrowserSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize{940, 640};

    SpotifyBrowserSheet(SpotifyStore &store, std::function<void()> openSettings, QWidget *parent = nullptr);
    ~SpotifyBrowserSheet() override;

    // The one way into the "New Playlist" alert; the track, when given, is added once the
    // playlist is made.
    void beginNewPlaylist(const std::optional<SpotifyTrack> &track);

    SpotifyDeviceButton &deviceButton() const { return *deviceButton_; }
    SpotifyDevicePopover &devicePopover() const { return *popover_; }
    SpotifyTrackListView &trackListView() const { return *trackList_; }
    SpotifySearchView &searchView() const { return *searchView_; }
    SpotifyNewPlaylistDialog &newPlaylistDialog() const { return *newPlaylist_; }
    SpotifyNowPlayingBar &nowPlayingBar() const { return *nowPlayingBar_; }

    void done(int result) override;

protected:
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeSignedOut();
    QWidget *makeSignedIn();
    void refresh();
    void refreshPlaylists();
    void restartPolling();
    void stopPolling();

    SpotifyStore &store_;
    std::function<void()> openSettings_;
    SpotifyDeviceButton *deviceButton_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    SpotifySidebarRow *searchRow_ = nullptr;
    SpotifySidebarRow *likedRow_ = nullptr;
    QVBoxLayout *playlistColumn_ = nullptr;
    QList<SpotifySidebarRow *> playlistRows_;
    QWidget *morePlaylists_ = nullptr;
    // The detail pane: page 0 the search view, page 1 the track list.
    QStackedWidget *detail_ = nullptr;
    SpotifySearchView *searchView_ = nullptr;
    SpotifyTrackListView *trackList_ = nullptr;
    SpotifyNowPlayingBar *nowPlayingBar_ = nullptr;
    SpotifyDevicePopover *popover_ = nullptr;
    SpotifyNewPlaylistDialog *newPlaylist_ = nullptr;
    std::optional<SpotifyTrack> addAfterCreating_;
    CancelToken polling_;
};

} // namespace tw
