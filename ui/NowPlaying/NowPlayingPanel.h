#pragma once
// The now-playing panel: a dark body lit by the display tint, the artwork tile, the header
// (label, glowing title, subtitle, input), the controls (computer-audio buttons, the Spotify
// hand-off or the transport), the Spotify row and the position row. Every size is in points
// times the scale its owner sets (1 by default). While on screen it refreshes Spotify's
// playback every 10 s and at once when the sign-in, the input or the power changes.
#include "platform/CancelToken.h"
#include "ui/NowPlaying/NowPlayingModel.h"
#include "ui/Controls/PixelLayer.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace tw {

class CircleButton;
class MacAudioButtons;
class NowPlayingHeader;
class NowPlayingSeekRow;
class NowPlayingSpotifyRow;
class PanelText;
class PanelButton;
class ReceiverStore;
class SpotifyStore;

class NowPlayingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPollInterval{10};
    static constexpr double kWidth = 920;

    NowPlayingPanel(ReceiverStore &store, SpotifyStore *spotify, QWidget *parent = nullptr);

    void setScale(double s);
    double scale() const { return scale_; }
    const NowPlayingState &state() const { return state_; }
    QColor tint() const { return tint_; }
    // The height the panel's contents need at its scale.
    double naturalHeight() const;
    QSize sizeHint() const override;

    NowPlayingSeekRow &seekRow() const { return *seekRow_; }
    MacAudioButtons &macAudioButtons() const { return *macButtons_; }
    CircleButton &previousButton() const { return *previous_; }
    CircleButton &playButton() const { return *play_; }
    CircleButton &nextButton() const { return *next_; }
    PanelButton &handoffButton() const { return *handoff_; }
    PanelText &upNextLine() const { return *upNext_; }
    // Absent without a Spotify store.
    NowPlayingSpotifyRow *spotifyRow() const { return spotifyRow_; }
    // Spotify playback refreshes started by the polling task so far.
    int pollRuns() const { return pollRuns_; }
    bool isPolling() const { return pollTimer_.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void applyTint(const QColor &tint);
    void paintBody(QPainter &painter) const;
    // The artwork tile: its ground, the artwork or the input's symbol, its frame.
    void paintTile(QPainter &painter, const QRectF &tile) const;
    void arrange();
    void pollSpotify();
    void stopPolling();
    QSize modeRowSize() const;
    QSize controlsSize() const;
    double topRowHeight() const;

    ReceiverStore &store_;
    SpotifyStore *spotify_;
    NowPlayingState state_;
    // What the last refresh applied, so that an unchanged one is skipped.
    bool refreshed_ = false;
    QColor refreshedTint_;
    double refreshedScale_ = 0;
    double scale_ = 1.0;
    QColor tint_;
    PixelLayer body_; // the panel's body, kept between paints
    PixelLayer tile_; // the artwork tile on it
    QVariantAnimation *tintAnimation_;
    QImage albumArt_;
    NowPlayingHeader *header_;
    MacAudioButtons *macButtons_;
    PanelButton *handoff_;
    QWidget *transport_;
    CircleButton *previous_;
    CircleButton *play_;
    CircleButton *next_;
    PanelText *upNext_;
    NowPlayingSpotifyRow *spotifyRow_ = nullptr;
    CancelToken pollToken_;
    NowPlayingSeekRow *seekRow_;
    QTimer pollTimer_;
    int pollRuns_ = 0;
};

} // namespace tw
