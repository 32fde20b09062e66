/*
 * Shows the song position: a slider, the elapsed and total times, and a message line below them.
 * Nearly everything runs through tick, which gathers the inputs from both stores, has seekRowState
 * turn them into a state, and updates the slider, message and times only if something differs. A
 * timer calls it while the row is shown, and store signals call it in between. Dragging and
 * nudging preview a position in the Spotify store and then commit it, while a changed playback
 * context drops the preview and its message.
 */
#include "ui/NowPlaying/NowPlayingSeekRow.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/PanelText.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/NowPlaying/SeekSlider.h"
#include "ui/Controls/ShownRefresh.h"

#include <QPainter>

namespace tw {
namespace {
// Naturally stacked from top to bottom: slider, times, message. The factors 1.3 and 1.4 that turn
// text sizes into line heights recur in naturalHeight, showMessage and paintEvent and must agree
// there.
constexpr double kSliderHeight = 22;
constexpr double kSpacing = 4;
constexpr double kTimeSize = 19;
constexpr double kMessageSize = 11;
} // namespace

NowPlayingSeekRow::NowPlayingSeekRow(ReceiverStore &store, SpotifyStore *spotify, QWidget *parent)
    : QWidget(parent),
      store_(store),
      spotify_(spotify),
      slider_(new SeekSlider(this)),
      message_(new PanelText(kMessageSize, QFont::Normal, Qt::AlignHCenter, this))
{
    setObjectName(QStringLiteral("seekRow"));
    slider_->setObjectName(QStringLiteral("songPosition"));
    message_->setObjectName(QStringLiteral("seekMessage"));
    message_->readAsLabel();
    message_->hide();
    timer_.setInterval(kTick);
    connect(&timer_, &QTimer::timeout, this, &NowPlayingSeekRow::tick);
    // Connected even without a Spotify store; nudgeSeek itself returns in that case.
    connect(slider_, &SeekSlider::nudgeRequested, this, [this](int direction) { nudgeSeek(direction); });
    auto *shown = new ShownRefresh(this, [this] {
        // The context is checked before the tick, so that a message from the previous context is
        // already cleared when the row is updated.
        if (spotify_)
            checkContext();
        tick();
    });
    connect(&store_, &ReceiverStore::changed, shown, &ShownRefresh::request);
    if (spotify_) {
        connect(slider_, &SeekSlider::previewRequested, this, [this](double ms) {
            spotify_->previewSeek(ms);
            tick();
        });
        connect(slider_, &SeekSlider::commitRequested, this,
                [this] { spawnDetached(spotify_->commitSeek(), QStringLiteral("Spotify seek")); });
        for (auto signal : {&SpotifyStore::playbackChanged, &SpotifyStore::previewMSChanged,
                            &SpotifyStore::seekingChanged, &SpotifyStore::seekMessageChanged})
            connect(spotify_, signal, this, &NowPlayingSeekRow::tick);
        connect(spotify_, &SpotifyStore::isSignedInChanged, this, &NowPlayingSeekRow::checkContext);
        // The key it starts with is not a change.
        contextKey_ = spotify_->playbackContextKey();
    }
    tick();
}

void NowPlayingSeekRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Brings the row up to date at once; the timer's first tick comes only after a whole interval.
    tick();
    timer_.start();
}

void NowPlayingSeekRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

void NowPlayingSeekRow::setScale(double s)
{
    scale_ = s;
    slider_->setScale(s);
    message_->setScale(s);
    showMessage();
    update();
}

void NowPlayingSeekRow::setTint(const QColor &tint)
{
    tint_ = tint;
    slider_->setTint(tint);
    showMessage();
    update();
}

void NowPlayingSeekRow::setShowsReceiverPlayInfo(bool shows)
{
    if (shows == showsReceiverPlayInfo_)
        return;
    showsReceiverPlayInfo_ = shows;
    tick();
}

// Takes a snapshot of both stores. Without play info or a Spotify store the fields concerned keep
// their defaults.
SeekInputs NowPlayingSeekRow::inputs() const
{
    SeekInputs in;
    in.showsReceiverPlayInfo = showsReceiverPlayInfo_;
    if (const auto &info = store_.playInfo())
        in.receiverTotalSeconds = info->totalTime;
    in.receiverPositionSeconds = store_.playPosition(store_.now());
    if (spotify_) {
        in.spotifyPresent = true;
        in.hasCurrentPlayback = spotify_->hasCurrentPlayback();
        in.spotifyDurationMS = spotify_->durationMS();
        in.spotifyPositionMS = spotify_->positionMS(store_.now());
        in.unavailableReason = spotify_->seekUnavailableReason();
        in.seekMessage = spotify_->seekMessage();
    }
    return in;
}

void NowPlayingSeekRow::tick()
{
    SeekRowState next = seekRowState(inputs());
    // The slider's own maximum is compared too, because a first computed state equal to the
    // default one would otherwise never give the slider its range.
    if (next == state_ && slider_->maximum() == next.sliderMaximum)
        return;
    state_ = std::move(next);
    slider_->display(state_.sliderMaximum, state_.sliderValue, state_.enabled, state_.accessibleDescription,
                     state_.help);
    showMessage();
    update();
}

// The direction multiplies the step, so -1 goes back by kSeekNudgeMS and 1 goes forward. Does
// nothing while seeking is unavailable.
void NowPlayingSeekRow::nudgeSeek(int direction)
{
    if (!spotify_ || spotify_->seekUnavailableReason())
        return;
    const double position = spotify_->positionMS(store_.now());
    // The preview must come first, since commitSeek is given no position of its own.
    spotify_->previewSeek(position + double(direction) * double(kSeekNudgeMS));
    spawnDetached(spotify_->commitSeek(), QStringLiteral("Spotify seek"));
    tick();
}

// Needs a Spotify store; the callers make sure of one. The new key is kept before the change is
// handled, so each change is handled once.
void NowPlayingSeekRow::checkContext()
{
    const QString key = spotify_->playbackContextKey();
    if (key == contextKey_)
        return;
    contextKey_ = key;
    seekContextChanged();
}

void NowPlayingSeekRow::seekContextChanged()
{
    if (!spotify_)
        return;
    spotify_->cancelSeekPreview();
    spotify_->setSeekMessage(std::nullopt);
    tick();
}

// At scale 1 this is 22 + 4 + 24.7 + 4 + 15.4 = 70.1. Room for the message is counted even when
// there is none, so the panel's height does not jump when one appears.
double NowPlayingSeekRow::naturalHeight() const
{
    return (kSliderHeight + kSpacing + kTimeSize * 1.3 + kSpacing + kMessageSize * 1.4) * scale_;
}

void NowPlayingSeekRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    slider_->setGeometry(0, 0, width(), int(std::ceil(kSliderHeight * scale_)));
    showMessage();
}

// Also called on a new scale, tint or width, since the message's colour and place depend on them.
// At scale 1 it starts at 22 + 4 + 24.7 + 4 = 54.7.
void NowPlayingSeekRow::showMessage()
{
    const bool seekMessage = state_.messageKind == SeekRowState::Message::seekMessage;
    message_->setVisible(state_.messageKind != SeekRowState::Message::none);
    // A seek's outcome in full tint with itself as help; the reason fainter, without help.
    message_->setText(state_.message, seekMessage ? state_.message : QString());
    message_->setTint(tint_, seekMessage ? 1.0 : 0.65);
    const double s = scale_;
    const double top = (kSliderHeight + kSpacing + kTimeSize * 1.3 + kSpacing) * s;
    message_->setGeometry(QRectF(0, top, width(), kMessageSize * 1.4 * s).toAlignedRect());
}

void NowPlayingSeekRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = scale_;
    const double y = (kSliderHeight + kSpacing) * s;
    const double timeHeight = kTimeSize * 1.3 * s;
    QFont time = panelFont(kTimeSize, QFont::Normal, s);
    // A fixed-width font keeps the digits from shifting as the time advances.
    time.setStyleHint(QFont::Monospace);
    time.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    painter.setFont(time);
    painter.setPen(withAlpha(tint_, 0.9));
    // Both times share this one rectangle and are told apart by their alignment alone.
    const QRectF times(0, y, width(), timeHeight);
    painter.drawText(times, Qt::AlignLeft | Qt::AlignVCenter, state_.elapsed);
    painter.drawText(times, Qt::AlignRight | Qt::AlignVCenter, state_.total);
}

} // namespace tw
