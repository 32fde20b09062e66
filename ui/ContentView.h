#pragma once
// The main window's content: the receiver's faceplate (or, while the setting is on, its
// front-panel display) on a fixed 1536 x 1024 canvas scaled uniformly into the window on
// brushed metal, the setup sheet and the Spotify sheet over it, and the signal-information
// task that runs while the window is on screen.
#include "ui/Controls/BrushedMetalBackground.h"
#include "ui/Faceplate/FaceplateModel.h"

class QLabel;

namespace tw {

class Faceplate;
class FrontPanelDisplayView;
class NowPlayingPanel;
class ReceiverStore;
class SetupSheet;
class SignalTask;
class SpotifyStore;
class StoreSummaryModel;

class SpotifyBrowserSheet;

class ContentView : public BrushedMetalBackground {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{960, 640};

    ContentView(ReceiverStore &store, SpotifyStore &spotify, QWidget *parent = nullptr);
    ~ContentView() override;

    Faceplate &faceplate() const { return *faceplate_; }
    FrontPanelDisplayView &frontPanel() const { return *frontPanel_; }
    NowPlayingPanel &nowPlaying() const { return *nowPlaying_; }
    // The scaled canvas that holds the faceplate or the front-panel display.
    QWidget &canvas() const { return *canvas_; }
    SignalTask &signalTask() const { return *signalTask_; }
    // The window title: the zone title, "Tonewick" when that is empty.
    QString title() const { return state_.title; }
    // The Spotify browser, shown while the Spotify store asks for it.
    SpotifyBrowserSheet &spotifySheet() const { return *spotifySheet_; }
    // Up while start-up found no receiver to connect to.
    SetupSheet &setupSheet() const { return *setupSheet_; }

Q_SIGNALS:
    void titleChanged(const QString &title);
    // The Spotify browser's "Open Settings".
    void settingsRequested();

protected:
    // Tab goes through the faceplate (or the display) in reading order.
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QRect opaqueCover() const override;

private:
    void refresh();
    void placeCanvas();
    // The now-playing panel fills the faceplate's slot, scaled down when the slot is lower.
    void placeNowPlaying();
    void updateSpotifySheet();

    ReceiverStore &store_;
    SpotifyStore &spotify_;
    StoreSummaryModel *statusLog_;
    FaceplateState state_;
    QWidget *canvas_;
    Faceplate *faceplate_;
    FrontPanelDisplayView *frontPanel_;
    NowPlayingPanel *nowPlaying_;
    SignalTask *signalTask_;
    SpotifyBrowserSheet *spotifySheet_;
    SetupSheet *setupSheet_;
};

} // namespace tw
