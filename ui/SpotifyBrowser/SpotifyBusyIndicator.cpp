/*
 * Draws a turning arc whose angle advances on a timer. The timer starts with the show event and
 * stops with the hide event; each tick moves the angle and requests a repaint, and painting only
 * reads it.
 */
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"

#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QPainter>
#include <QTimerEvent>

namespace tw {

namespace {
constexpr int kDiameter = 16;
constexpr int kStepDegrees = 30;
constexpr int kStepMS = 80;
} // namespace

SpotifyBusyIndicator::SpotifyBusyIndicator(const QString &accessibleName, QColor colour, QWidget *parent)
    : QProgressBar(parent), colour_(std::move(colour))
{
    setRange(0, 0);
    setTextVisible(false);
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SpotifyBusyIndicator::sizeHint() const
{
    return {kDiameter, kDiameter};
}

void SpotifyBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and reaches 1 beyond the ring on each side. At 16 x 16 the ring is 14
    // across and starts at (1, 1), so nothing is cut off.
    const double side = std::min(width(), height()) - 2.0;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(withAlpha(colour_, 0.2), 2));
    painter.drawEllipse(ring);
    QPen arc(colour_, 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles counter-clockwise in sixteenths of a degree; the arc turns clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void SpotifyBusyIndicator::timerEvent(QTimerEvent *event)
{
    // Ticks of other timers belong to the base class.
    if (event->timerId() != timer_.timerId()) {
        QProgressBar::timerEvent(event);
        return;
    }
    // Twelve steps of 30 degrees at 80 ms make one turn in 960 ms.
    angle_ = (angle_ + kStepDegrees) % 360;
    update();
}

void SpotifyBusyIndicator::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    timer_.start(kStepMS, this);
}

void SpotifyBusyIndicator::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    timer_.stop();
}

} // namespace tw
