#include "ui/ContentView.h"

#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"
#include "ui/Faceplate/Faceplate.h"
#include "ui/Faceplate/FaceplateLayout.h"
#include "ui/Faceplate/FrontPanelDisplayView.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/NowPlaying/NowPlayingPanel.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/ReadingOrder.h"
#include "ui/Settings/SetupSheet.h"
#include "ui/Faceplate/SignalTask.h"
#include "ui/Faceplate/StoreSummaryModel.h"
#include "ui/StoreWatch.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

ContentView::ContentView(ReceiverStore &store, SpotifyStore &spotify, QWidget *parent)
    : BrushedMetalBackground(parent),
      store_(store),
      spotify_(spotify),
      statusLog_(new StoreSummaryModel(store, true, this)),
      canvas_(new QWidget(this)),
      faceplate_(new Faceplate(store, canvas_)),
      frontPanel_(new FrontPanelDisplayView(store, canvas_)),
      nowPlaying_(new NowPlayingPanel(store, &spotify, &faceplate_->nowPlayingSlot())),
      signalTask_(new SignalTask(store, systemSleep(), this))
{
    setMinimumSize(kMinimumSize);
    canvas_->setObjectName(QStringLiteral("canvas"));
    faceplate_->nowPlayingSlot().installEventFilter(this);

    // The Spotify browser: its own window-modal dialog over the main window.
    auto *sheet = new SpotifyBrowserSheet(spotify, [this] { Q_EMIT settingsRequested(); }, this);
    sheet->setObjectName(QStringLiteral("spotifySheet"));
    spotifySheet_ = sheet;

    setupSheet_ = new SetupSheet(store_, this);
    // A sheet holds the faceplate while it is up; the window's menu bar (Quit, Settings) stays
    // live, which a window-modal dialog would block.
    spotifySheet_->installEventFilter(this);
    setupSheet_->installEventFilter(this);

    connect(&spotify_, &SpotifyStore::browserShownChanged, this, &ContentView::updateSpotifySheet);
    watchStore(store, this, [this] { refresh(); });
    refresh();
    updateSpotifySheet();
}

ContentView::~ContentView()
{
    // Take the displays off screen while every view is whole: they tell the store, and the
    // store's change reaches views that must still be alive to hear it.
    signalTask_->stop();
    canvas_->hide();
    store_.disconnect(this);
    store_.settings().disconnect(this);
}

void ContentView::refresh()
{
    FaceplateState next = faceplateState(store_);
    const bool titleChanges = next.title != state_.title;
    state_ = std::move(next);
    // Swapping the two shows one and hides the other; each marks its own visibility.
    faceplate_->setVisible(!state_.frontPanel);
    frontPanel_->setVisible(state_.frontPanel);
    if (state_.frontPanel && isVisible())
        frontPanel_->setFocus(Qt::OtherFocusReason);
    if (titleChanges)
        Q_EMIT titleChanged(state_.title);
}

bool ContentView::focusNextPrevChild(bool next)
{
    return focusInReadingOrder(*this, next);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    BrushedMetalBackground::resizeEvent(event);
    placeCanvas();
}

void ContentView::placeCanvas()
{
    const QRectF frame = canvasFrameFor(QSizeF(size()));
    canvas_->setGeometry(frame.toAlignedRect().intersected(rect()));
    const double s = canvasScaleFor(QSizeF(size()));
    faceplate_->applyScale(s);
    frontPanel_->applyScale(s);
}

QRect ContentView::opaqueCover() const
{
    // The front-panel display's glass is opaque over the whole display. Its edges land on
    // device pixels within one window pixel of the display's own, so a pixel's band stays.
    if (!frontPanel_->isVisibleTo(this))
        return {};
    return QRect(frontPanel_->mapTo(this, QPoint(0, 0)), frontPanel_->size()).adjusted(1, 1, -1, -1);
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &faceplate_->nowPlayingSlot() && event->type() == QEvent::Resize)
        placeNowPlaying();
    if ((watched == spotifySheet_ || watched == setupSheet_)
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const auto up = [&](QWidget *sheet) {
            return watched == sheet ? event->type() == QEvent::Show : sheet->isVisible();
        };
        canvas_->setEnabled(!up(spotifySheet_) && !up(setupSheet_));
        // A sheet that comes up takes the keyboard, as a modal one would.
        if (event->type() == QEvent::Show) {
            auto *sheet = static_cast<QWidget *>(watched);
            sheet->raise();
            sheet->activateWindow();
        }
    }
    return BrushedMetalBackground::eventFilter(watched, event);
}

void ContentView::placeNowPlaying()
{
    const QSize slot = faceplate_->nowPlayingSlot().size();
    const double natural = nowPlaying_->naturalHeight() / nowPlaying_->scale();
    const double s = canvasScaleFor(QSizeF(size()));
    if (natural > 0 && slot.height() > 0)
        nowPlaying_->setScale(std::min(s, slot.height() / natural));
    nowPlaying_->setGeometry(QRect(QPoint(0, 0), slot));
}

void ContentView::showEvent(QShowEvent *event)
{
    BrushedMetalBackground::showEvent(event);
    signalTask_->start();
    setupSheet_->followSoon();
}

void ContentView::hideEvent(QHideEvent *event)
{
    BrushedMetalBackground::hideEvent(event);
    signalTask_->stop();
    // No signal display is left on screen: the store drops what it had and ignores late replies.
    store_.setSignalStripVisible(false);
    store_.signalDisplayChanged();
    store_.setFrontPanelVisible(false);
    store_.signalDisplayChanged();
}

void ContentView::updateSpotifySheet()
{
    if (spotify_.browserShown() && !spotifySheet_->isVisible())
        spotifySheet_->show();
    else if (!spotify_.browserShown() && spotifySheet_->isVisible())
        spotifySheet_->hide();
}

} // namespace tw
