#pragma once
// The main button of a track row: it plays the song and shows its leading column (number,
// now-playing speaker or cover), name, artists and duration, painted in the browser's accent.
#include "ui/SpotifyBrowser/SpotifyTrackListModel.h"

#include <QAbstractButton>

#include <optional>

namespace tw {

class SpotifyArtworkTile;

class SpotifyTrackPlayButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        QString name;
        QString artists;
        std::optional<QString> duration; // none: no duration text
        TrackLeading leading;            // unused while the row shows the cover
        bool nowPlaying = false;         // semibold name
        friend bool operator==(const Content &, const Content &) = default;
    };

    // With showsArt the leading column holds a 40 pt cover instead of a number.
    SpotifyTrackPlayButton(bool showsArt, QWidget *parent = nullptr);

    void setContent(const Content &content);
    const Content &content() const { return content_; }
    // The cover of the leading column, painted by the button itself; null in a numbered row.
    SpotifyArtworkTile *artwork() const { return artwork_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int leadingWidth() const;

    SpotifyArtworkTile *artwork_ = nullptr;
    Content content_;
};

} // namespace tw
