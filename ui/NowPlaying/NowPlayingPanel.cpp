/*
 * Draws the now-playing panel and keeps its child widgets in step with the receiver and Spotify
 * stores. Store changes reach refresh, which derives a new NowPlayingState, stops if nothing shown
 * has changed, and otherwise hands the state to the children, lays them out and repaints. Tint and
 * scale take their own routes through applyTint and setScale, though refresh also compares both
 * with what it last applied. Layout and painting share topRowHeight, so artwork, header and
 * controls stay centred on one row. Showing the panel starts the Spotify poll, hiding it ends the
 * poll, and a changed polling key restarts it while visible.
 */
#include "ui/NowPlaying/NowPlayingPanel.h"

#include "receiver/YXCCommand.h"
#include "spotify/SpotifyHandoff.h"
#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/NowPlaying/MacAudioButtons.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/NowPlaying/NowPlayingHeader.h"
#include "ui/NowPlaying/NowPlayingSeekRow.h"
#include "ui/NowPlaying/NowPlayingSpotifyRow.h"
#include "ui/Controls/PanelText.h"
#include "ui/Controls/ShownRefresh.h"
#include "platform/Detached.h"
#include "platform/MotionPreference.h"
#include "ui/NowPlaying/PanelGroupAccessible.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace tw {
namespace {
constexpr double kPadX = 24;
constexpr double kPadY = 16;
constexpr double kSpacing = 10;
constexpr double kTile = 138;
constexpr double kRowSpacing = 24;
constexpr double kMinSpacer = 16;
constexpr double kControlsSpacing = 12;
// The controls column is at least this wide while the Up Next line shows, even when the mode row
// above it is narrower.
constexpr double kUpNextWidth = 238;
constexpr double kUpNextSize = 14;
constexpr double kPreviousDiameter = 54;
constexpr double kPlayDiameter = 66;
constexpr double kTransportSpacing = 16;
constexpr double kRadius = 12;

} // namespace

// Members are initialised in the order the class declares them, so transport_ must stay declared
// before the three circle buttons that take it as their parent. spotify may be null; spotifyRow_
// then stays null too, and each use of either is guarded.
NowPlayingPanel::NowPlayingPanel(ReceiverStore &store, SpotifyStore *spotify, QWidget *parent)
    : QWidget(parent),
      store_(store),
      spotify_(spotify),
      tint_(store.displayTint()),
      tintAnimation_(new QVariantAnimation(this)),
      header_(new NowPlayingHeader(this)),
      macButtons_(new MacAudioButtons(store, this)),
      handoff_(new PanelButton(PanelButton::handoff(), this)),
      transport_(new QWidget(this)),
      previous_(new CircleButton(kPreviousDiameter, transport_)),
      play_(new CircleButton(kPlayDiameter, transport_)),
      next_(new CircleButton(kPreviousDiameter, transport_)),
      upNext_(new PanelText(kUpNextSize, QFont::Normal, Qt::AlignRight, this)),
      seekRow_(new NowPlayingSeekRow(store, spotify, this))
{
    installPanelGroupAccessibility(); // before anything asks for the panel's accessible face
    setObjectName(QStringLiteral("nowPlaying"));
    setAccessibleName(QStringLiteral("Now playing"));
    handoff_->setObjectName(QStringLiteral("openSpotify"));
    handoff_->setSymbol(QStringLiteral("arrow.up.forward.app"));
    handoff_->setLabel(QStringLiteral("Open Spotify"));
    previous_->setSymbol(QStringLiteral("backward.end.fill"));
    previous_->setAccessibleName(QStringLiteral("Previous track"));
    next_->setSymbol(QStringLiteral("forward.end.fill"));
    next_->setAccessibleName(QStringLiteral("Next track"));
    connect(previous_, &QAbstractButton::clicked, this,
            [this] { store_.send(YXCCommand::setPlayback(PlaybackAction::previous)); });
    connect(play_, &QAbstractButton::clicked, this, [this] { store_.togglePlayback(); });
    connect(next_, &QAbstractButton::clicked, this,
            [this] { store_.send(YXCCommand::setPlayback(PlaybackAction::next)); });
    connect(handoff_, &QAbstractButton::clicked, this, [this] { (void)store_.spotifyHandoff().openSpotify(); });
    upNext_->setObjectName(QStringLiteral("upNext"));
    if (spotify_)
        spotifyRow_ = new NowPlayingSpotifyRow(*spotify_, this);

    tintAnimation_->setDuration(600);
    tintAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(tintAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyTint(value.value<QColor>()); });
    // A fade starts from tint_, the colour on screen now, so a tint that changes halfway through a
    // fade carries on from there without a jump. With reduced motion the new tint is applied in
    // one step.
    connect(&store_, &ReceiverStore::displayTintChanged, this, [this] {
        tintAnimation_->stop();
        if (MotionPreference::shared().reduceMotion()) {
            applyTint(store_.displayTint());
            return;
        }
        tintAnimation_->setStartValue(tint_);
        tintAnimation_->setEndValue(store_.displayTint());
        tintAnimation_->start();
    });
    pollTimer_.setInterval(kPollInterval);
    connect(&pollTimer_, &QTimer::timeout, this, &NowPlayingPanel::pollSpotify);
    // The Spotify signals below request their refresh through the same ShownRefresh that
    // watchMacAudio returns. Their braced list compiles only while all the signals have the same
    // signature.
    ShownRefresh *shown = watchMacAudio(store, this, [this] { refresh(); });
    if (spotify_)
        for (auto signal : {&SpotifyStore::isSignedInChanged, &SpotifyStore::upNextChanged,
                            &SpotifyStore::currentPlaylistChanged, &SpotifyStore::playlistStatusChanged,
                            &SpotifyStore::messageChanged, &SpotifyStore::busyChanged, &SpotifyStore::devicesChanged,
                            &SpotifyStore::chosenDeviceIDChanged, &SpotifyStore::nowPlayingChanged})
            connect(spotify_, signal, shown, &ShownRefresh::request);
    // The tint goes first: state_ holds no presentation yet, so the computer-audio buttons get
    // theirs, with this tint, from the refresh that follows.
    applyTint(tint_);
    refresh();
}

// Passes the scale on to the children before laying out, since arrange reads their size hints.
// Zero, negative and unchanged scales are ignored.
void NowPlayingPanel::setScale(double s)
{
    if (s <= 0 || s == scale_)
        return;
    scale_ = s;
    header_->setScale(s);
    handoff_->setScale(s);
    for (CircleButton *button : {previous_, play_, next_})
        button->setScale(s);
    upNext_->setScale(s);
    if (spotifyRow_)
        spotifyRow_->setScale(s);
    seekRow_->setScale(s);
    // These buttons take tint and scale only together with a presentation; without one, the next
    // refresh that brings one supplies the current values.
    if (state_.presentation)
        macButtons_->setPresentation(*state_.presentation, tint_, s);
    updateGeometry();
    arrange();
    update();
}

// Adds up the same rows that arrange stacks, so the two must change together. At scale 1 with a
// 138-point top row and no Spotify row this is 32 + 138 + 10 + 70.1 = 250.1, which sizeHint rounds
// up to 251.
double NowPlayingPanel::naturalHeight() const
{
    const double top = topRowHeight();
    const double spotifyRow = spotifyRow_ ? spotifyRow_->naturalHeight() + kSpacing * scale_ : 0.0;
    return 2 * kPadY * scale_ + top + kSpacing * scale_ + spotifyRow + seekRow_->naturalHeight();
}

QSize NowPlayingPanel::sizeHint() const
{
    return {int(std::ceil(kWidth * scale_)), int(std::ceil(naturalHeight()))};
}

void NowPlayingPanel::refresh()
{
    NowPlayingState next = nowPlayingState(store_, spotify_);
    // The state may ask for artwork before the store has an image; the tile then falls back to the
    // input's symbol.
    const bool art = next.showsAlbumArt && store_.albumArt();
    // A store notification that changes nothing shown here (the local API's status reads
    // notify many times a second) neither lays out nor repaints the panel.
    const qint64 artKey = art ? store_.albumArt()->cacheKey() : QImage().cacheKey();
    // The cache key stands in for comparing pixels. Tint and scale are compared as well because
    // they change outside refresh, and a change of either lets the next refresh through.
    if (refreshed_ && next == state_ && artKey == albumArt_.cacheKey() && tint_ == refreshedTint_
        && scale_ == refreshedScale_)
        return;
    refreshed_ = true;
    refreshedTint_ = tint_;
    refreshedScale_ = scale_;
    // Must be worked out before next is moved into state_, or the old key is lost.
    const bool keyChanged = next.pollingKey != state_.pollingKey;
    state_ = std::move(next);
    albumArt_ = art ? *store_.albumArt() : QImage();
    header_->setState(state_);
    macButtons_->setVisible(state_.mode == NowPlayingMode::macAudio);
    if (state_.presentation)
        macButtons_->setPresentation(*state_.presentation, tint_, scale_);
    handoff_->setVisible(state_.mode == NowPlayingMode::handoff);
    setPlainToolTip(*handoff_, state_.handoffHelp);
    transport_->setVisible(state_.mode == NowPlayingMode::transport);
    // Disabling the container disables the three buttons in it.
    transport_->setEnabled(state_.transportEnabled);
    // Disabled, each button says why to a screen reader.
    for (CircleButton *button : {previous_, play_, next_})
        button->setAccessibleDescription(state_.transportReason);
    play_->setSymbol(state_.playSymbol());
    play_->setAccessibleName(state_.playLabel());
    upNext_->setVisible(state_.spotify.upNextShown);
    upNext_->setText(state_.spotify.upNextText, state_.spotify.upNextHelp);
    if (spotifyRow_)
        spotifyRow_->setState(state_.spotify);
    seekRow_->setShowsReceiverPlayInfo(state_.showsReceiverPlayInfo);
    // A hidden panel starts no poll here; showEvent does that when it appears. This also covers
    // the first refresh in the constructor, where the key may differ from the empty initial one.
    if (keyChanged && isVisible() && spotify_) {
        // A new key ends the running poll and starts another at once.
        stopPolling();
        // The timer first fires after a whole interval, so the first poll is made by hand.
        pollTimer_.start();
        pollSpotify();
    }
    // New texts or another mode can change the size hints, so the layout is redone even though the
    // panel's own size is the same.
    arrange();
    update();
}

// Called for each step of a fade, so it only recolours and repaints; no child is moved.
void NowPlayingPanel::applyTint(const QColor &tint)
{
    tint_ = tint;
    header_->setTint(tint);
    handoff_->setTint(tint);
    for (CircleButton *button : {previous_, play_, next_})
        button->setTint(tint);
    upNext_->setTint(tint);
    if (spotifyRow_)
        spotifyRow_->setTint(tint);
    seekRow_->setTint(tint);
    if (state_.presentation)
        macButtons_->setPresentation(*state_.presentation, tint, scale_);
    update();
}

// The tile sets the least height of the row; a taller header or controls column makes it grow, and
// the others are then centred in it.
double NowPlayingPanel::topRowHeight() const
{
    return std::max({kTile * scale_, header_->naturalHeight(), double(controlsSize().height())});
}

// Size of the one control group that the mode shows. It follows state_ and not widget visibility,
// so it also holds while the panel itself is hidden.
QSize NowPlayingPanel::modeRowSize() const
{
    switch (state_.mode) {
    case NowPlayingMode::macAudio: return macButtons_->sizeHint();
    case NowPlayingMode::handoff: return handoff_->sizeHint();
    case NowPlayingMode::transport: break;
    }
    // Whole pixels as the buttons are placed: each button's own size and the rounded gaps.
    int width = 2 * int(std::lround(kTransportSpacing * scale_));
    for (CircleButton *button : {previous_, play_, next_})
        width += button->sizeHint().width();
    return {width, play_->sizeHint().height()};
}

// Without an Up Next line the column is just the mode row; with one it is widened to the line's
// width and made taller by the gap and the line.
QSize NowPlayingPanel::controlsSize() const
{
    const QSize mode = modeRowSize();
    if (!state_.spotify.upNextShown)
        return mode;
    const int upNextHeight = upNext_->sizeHint().height();
    return {std::max(mode.width(), int(std::ceil(kUpNextWidth * scale_))),
            mode.height() + int(std::lround(kControlsSpacing * scale_)) + upNextHeight};
}

// Places the children from the right edge inwards: the controls take their width, and the header
// gets what is left between them and the tile. At scale 1, width 920 and a 238-wide column, the
// controls start at 658, the header at 24 + 138 + 24 = 186, and the header is 658 - 16 - 186 = 456
// wide.
void NowPlayingPanel::arrange()
{
    const double s = scale_;
    const double top = topRowHeight();
    const double rowTop = kPadY * s;
    const QSize controls = controlsSize();
    const double controlsX = width() - kPadX * s - controls.width();
    const double controlsTop = rowTop + (top - controls.height()) / 2;
    // The column's rows are centred on it: the mode row, then the Up Next line.
    const QSize mode = modeRowSize();
    const QRect modeRect(int(controlsX + (controls.width() - mode.width()) / 2.0), int(controlsTop), mode.width(),
                         mode.height());
    // The three groups share one rectangle because refresh shows only the one that matches the
    // mode.
    macButtons_->setGeometry(modeRect);
    handoff_->setGeometry(modeRect);
    transport_->setGeometry(modeRect);
    int x = 0;
    for (CircleButton *button : {previous_, play_, next_}) {
        const QSize size = button->sizeHint();
        // Coordinates are relative to transport_. The smaller outer buttons are centred on the
        // row's height, which is the play button's.
        button->setGeometry(x, (mode.height() - size.height()) / 2, size.width(), size.height());
        x += size.width() + int(std::lround(kTransportSpacing * s));
    }
    const int upNextWidth = int(std::ceil(kUpNextWidth * s));
    // QRect::bottom() is the last row inside the rectangle, so one is added to reach the first row
    // below it.
    upNext_->setGeometry(int(controlsX + (controls.width() - upNextWidth) / 2.0),
                         modeRect.bottom() + 1 + int(std::lround(kControlsSpacing * s)), upNextWidth,
                         upNext_->sizeHint().height());
    const double headerX = (kPadX + kTile + kRowSpacing) * s;
    // In a narrow panel the controls could reach past the header's start; the width then stops at
    // zero instead of going negative.
    const double headerWidth = std::max(0.0, controlsX - kMinSpacer * s - headerX);
    header_->setGeometry(QRectF(headerX, rowTop + (top - header_->naturalHeight()) / 2, headerWidth,
                                header_->naturalHeight())
                             .toAlignedRect());
    double y = rowTop + top + kSpacing * s;
    if (spotifyRow_) {
        // It starts under the header column.
        spotifyRow_->setGeometry(QRectF(headerX, y, width() - kPadX * s - headerX, spotifyRow_->naturalHeight())
                                     .toAlignedRect());
        y += spotifyRow_->naturalHeight() + kSpacing * s;
    }
    seekRow_->setGeometry(QRectF(kPadX * s, y, width() - 2 * kPadX * s, seekRow_->naturalHeight()).toAlignedRect());
}

void NowPlayingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void NowPlayingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (spotify_) {
        pollTimer_.start();
        pollSpotify();
    }
}

void NowPlayingPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

// Each refresh started since the last stop was given this token, so one cancel addresses them all.
// A new token must replace it, or the next poll would start out cancelled.
void NowPlayingPanel::stopPolling()
{
    pollTimer_.stop();
    pollToken_.cancel();
    pollToken_ = CancelToken();
}

// Starts a refresh without waiting for an earlier one to finish; pollRuns_ therefore counts
// starts, not results.
void NowPlayingPanel::pollSpotify()
{
    if (!spotify_)
        return;
    ++pollRuns_;
    spawnDetached(spotify_->refreshPlayback(pollToken_), QStringLiteral("Spotify playback refresh"));
}

// Each key must name everything its picture depends on, or a stale picture stays on screen. A new
// input to paintBody or paintTile therefore belongs in the matching key.
void NowPlayingPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = scale_;
    // The body (shadow, gradients, edge) and the artwork tile on it are kept as two pictures:
    // the body changes only with the tint, size and scale; the tile also with the artwork (or
    // the input's symbol), and costs a small part of the body to paint again.
    const QRectF tile(kPadX * s, kPadY * s + (topRowHeight() - kTile * s) / 2, kTile * s, kTile * s);
    const QString bodyKey =
        QStringLiteral("%1|%2|%3x%4").arg(quint64(tint_.rgba64()), 0, 16).arg(s).arg(width()).arg(height());
    body_.draw(painter, QRectF(rect()), bodyKey, [&](QPainter &p) { paintBody(p); });
    // The on flag is part of the symbol's key because it sets the symbol's opacity; artwork is
    // drawn the same either way.
    const QString shown = albumArt_.isNull() ? QStringLiteral("symbol %1 %2").arg(state_.inputSymbol).arg(state_.on)
                                             : QStringLiteral("art %1").arg(albumArt_.cacheKey());
    // The tile's top is included because a taller header or controls column moves the tile down
    // without changing its look.
    const QString tileKey =
        QStringLiteral("%1|%2|%3 at %4").arg(quint64(tint_.rgba64()), 0, 16).arg(s).arg(shown).arg(tile.top());
    tile_.draw(painter, tile, tileKey, [&](QPainter &p) { paintTile(p, tile); });
}

void NowPlayingPanel::paintTile(QPainter &painter, const QRectF &tile) const
{
    const double s = scale_;
    painter.save();
    painter.setClipRect(tile);
    painter.fillRect(tile, QColor::fromRgbF(0, 0, 0, 0.6f));
    if (!albumArt_.isNull()) {
        // The artwork covers the whole tile and keeps its proportions; the clip cuts off the
        // excess. A 600 by 300 image on a 138-point tile is drawn 276 by 138, losing 69 points on
        // each side.
        const QSizeF fill = QSizeF(albumArt_.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(tile.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), albumArt_);
    } else {
        // At least one pixel, so that a very small scale does not ask for an empty pixmap.
        const int size = std::max(1, int(std::lround(64 * s)));
        const QPixmap symbol = IconRegistry::pixmap(state_.inputSymbol, size, withAlpha(tint_, state_.on ? 0.7 : 0.25),
                                                    devicePixelRatioF());
        if (!symbol.isNull())
            painter.drawPixmap(QPointF(tile.center().x() - size / 2.0, tile.center().y() - size / 2.0), symbol);
    }
    // Drops the clip before the frame is drawn.
    painter.restore();
    painter.setPen(QPen(withAlpha(tint_, 0.35), 1.0 * s));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the whole line lies inside the tile.
    painter.drawRect(tile.adjusted(0.5 * s, 0.5 * s, -0.5 * s, -0.5 * s));
}

void NowPlayingPanel::paintBody(QPainter &painter) const
{
    const double s = scale_;
    // Room below for the shadow the body casts.
    const QRectF body = QRectF(rect()).adjusted(1 * s, 1 * s, -1 * s, -4 * s);
    QPainterPath shape;
    shape.addRoundedRect(body, kRadius * s, kRadius * s);
    drawShapeGlow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.9f), 6 * s, QPointF(0, 2 * s));
    QLinearGradient base(body.topLeft(), body.bottomRight());
    base.setColorAt(0, QColor::fromRgbF(0.11f, 0.065f, 0.03f));
    base.setColorAt(1, QColor::fromRgbF(0.06f, 0.035f, 0.02f));
    painter.fillPath(shape, base);
    QRadialGradient glow(QPointF(body.left(), body.center().y()), 700 * s);
    glow.setColorAt(0, withAlpha(tint_, 0.1));
    glow.setColorAt(1, Qt::transparent);
    painter.fillPath(shape, glow);
    // Half the width of the 1.2-point edge, which keeps the line within the body. The corner
    // radius shrinks by the same amount, from 12 to 11.4, to stay parallel to the body's outline.
    const double inset = 0.6 * s;
    QPainterPath edge;
    edge.addRoundedRect(body.adjusted(inset, inset, -inset, -inset), kRadius * s - inset, kRadius * s - inset);
    painter.strokePath(edge, QPen(withAlpha(tint_, 0.45), 1.2 * s));
}

} // namespace tw
