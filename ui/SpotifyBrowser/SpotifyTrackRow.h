#pragma once
// One song of a track list or of the search results: the main button plays it (named "Play
// <name> by <artists>"), the ellipsis opens its menu ("More for <name>": "Add to Playlist" and,
// for a playlist the user may edit, "Remove from This Playlist"). While the song is playing the
// row is tinted, its name semibold and a numbered row shows the speaker. A row can be given
// another song (lists reuse their rows).
#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyPlaylist.h"
#include "ui/SpotifyBrowser/AddToPlaylistMenu.h"

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace tw {

class SpotifyPlainButton;
class SpotifyStore;
class SpotifyTrackPlayButton;

class SpotifyTrackRow : public QWidget {
    Q_OBJECT
public:
    // With showsArt the leading column shows the album's cover instead of a number.
    SpotifyTrackRow(SpotifyStore &store, bool showsArt, NewPlaylistCallback onNewPlaylist, QWidget *parent = nullptr);

    // The song and what the row offers for it; `number` is shown only without the cover.
    void setRow(const SpotifyTrack &track, std::optional<int> number, std::optional<SpotifyPlaylist> removableFrom);
    // What the main button does.
    void setPlay(std::function<void()> play) { play_ = std::move(play); }

    const SpotifyTrack &track() const { return track_; }
    bool isNowPlaying() const { return nowPlaying_; }
    SpotifyTrackPlayButton &playButton() const { return *mainButton_; }
    SpotifyPlainButton &moreButton() const { return *more_; }
    QMenu &moreMenu() const { return *menu_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SpotifyStore &store_;
    NewPlaylistCallback onNewPlaylist_;
    std::function<void()> play_;
    SpotifyTrack track_;
    std::optional<int> number_;
    std::optional<SpotifyPlaylist> removableFrom_;
    bool nowPlaying_ = false;
    SpotifyTrackPlayButton *mainButton_;
    SpotifyPlainButton *more_;
    QMenu *menu_;
    QAction *removeSeparator_;
    QAction *remove_;
};

} // namespace tw
