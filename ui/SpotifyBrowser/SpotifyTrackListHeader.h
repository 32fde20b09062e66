#pragma once
// The head of a track list: the 72 pt cover (painted here, decoration only), the glowing title
// over the subtitle (both read by screen readers as their description, and shown ending in "…"
// where their room before the button ends), and the "Play" capsule.
#include <QWidget>

class QSpacerItem;

namespace tw {

class ElidedLabel;
class PanelButton;
class SpotifyArtworkTile;
struct TrackListHeader;

class SpotifyTrackListHeader : public QWidget {
    Q_OBJECT
public:
    explicit SpotifyTrackListHeader(QWidget *parent = nullptr);

    void setHeader(const TrackListHeader &header);

    SpotifyArtworkTile &artwork() const { return *artwork_; }
    ElidedLabel &title() const { return *title_; }
    ElidedLabel &subtitle() const { return *subtitle_; }
    PanelButton &playButton() const { return *play_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpotifyArtworkTile *artwork_;
    QSpacerItem *artworkPlace_;
    ElidedLabel *title_;
    ElidedLabel *subtitle_;
    PanelButton *play_;
};

} // namespace tw
