#pragma once
// The bottom row of the now-playing panel: the position slider, the elapsed and total times
// under it and a one-line message. It alone redraws once a second, so the position runs on
// between the stores' reports.
#include "ui/NowPlaying/SeekRowModel.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace tw {

class PanelText;
class ReceiverStore;
class SeekSlider;
class SpotifyStore;

class NowPlayingSeekRow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTick{1000};

    NowPlayingSeekRow(ReceiverStore &store, SpotifyStore *spotify, QWidget *parent = nullptr);

    void setScale(double s);
    void setTint(const QColor &tint);
    // The receiver's play info is what the row follows when Spotify has nothing current.
    void setShowsReceiverPlayInfo(bool shows);

    // Recomputes the row now (the timer does this every second).
    void tick();
    const SeekRowState &state() const { return state_; }
    SeekSlider &slider() const { return *slider_; }
    // The line under the times: a seek's outcome, or why seeking is off.
    PanelText &messageLine() const { return *message_; }
    QTimer &timer() { return timer_; }
    // Five seconds back (-1) or on (+1), when seeking is possible.
    void nudgeSeek(int direction);
    // The playback context moved on: the preview and the seek message go.
    void seekContextChanged();

    double naturalHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SeekInputs inputs() const;
    void checkContext();
    // The message line as the state has it: its text, help, colour and place.
    void showMessage();

    ReceiverStore &store_;
    SpotifyStore *spotify_;
    SeekSlider *slider_;
    PanelText *message_;
    QTimer timer_;
    SeekRowState state_;
    QColor tint_;
    double scale_ = 1.0;
    bool showsReceiverPlayInfo_ = false;
    QString contextKey_;
};

} // namespace tw
