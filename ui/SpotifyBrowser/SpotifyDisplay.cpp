/*
 * Paints the rounded glass and cuts its direct child widgets to the same shape. childEvent() puts
 * an event filter on each child widget as it is added, and the filter clips the child again
 * whenever it moves or changes size. resizeEvent() clips all of them when the glass itself
 * changes. A mask is held in the child's own coordinates, so it goes stale on any of these
 * changes.
 */
#include "ui/SpotifyBrowser/SpotifyDisplay.h"

#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>

namespace tw {

namespace {
constexpr double kRadius = 10;
}

void makeDisplayScrollArea(QScrollArea &scroll)
{
    // The viewport is a widget with a background of its own, so it needs the clear palette too;
    // otherwise it could cover the glass.
    QPalette clear = scroll.palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll.setPalette(clear);
    scroll.viewport()->setPalette(clear);
    scroll.viewport()->setAutoFillBackground(false);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setWidgetResizable(true);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A holder, not a stop of its own: Tab goes to the rows in it, which scroll into view.
    scroll.setFocusPolicy(Qt::NoFocus);
    // The arrow buttons shrink to nothing, and the minimum height keeps the thumb large enough to
    // grab in a long list.
    scroll.verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 1px 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 168, 69, 90); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

SpotifyDisplay::SpotifyDisplay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void SpotifyDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        clip(*child);
}

void SpotifyDisplay::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // A child can be announced while its constructor is still running, so only basic QObject calls
    // are made on it here. Its first move or resize does the clipping.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool SpotifyDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // The filter stays installed on a child that has moved to another parent, hence the parent
    // test. The event is passed on to the base class, so the child still receives it.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->isWidgetType()
        && watched->parent() == this)
        clip(*static_cast<QWidget *>(watched));
    return QWidget::eventFilter(watched, event);
}

void SpotifyDisplay::clip(QWidget &child) const
{
    // The glass itself is never masked, so its corners and edge keep their smoothing; what it
    // holds is cut inside the edge, where the cut's steps fall on the glass's own dark.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    // setMask() expects the child's coordinates: for a child at (0, 40) the outline is shifted up
    // by 40. Rounding the outline to whole-pixel points gives the cut its steps.
    child.setMask(QRegion(shape.translated(-child.pos()).toFillPolygon().toPolygon()));
}

void SpotifyDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glass(rect());
    QLinearGradient fill(glass.topLeft(), glass.bottomRight());
    fill.setColorAt(0, srgb(0.11, 0.065, 0.03));
    fill.setColorAt(1, srgb(0.06, 0.035, 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(glass, kRadius, kRadius);
    painter.setPen(QPen(browserAccent(0.4), 1));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half pixel as the rectangle, so the edge line runs concentric
    // with the filled corner.
    painter.drawRoundedRect(glass.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

} // namespace tw
