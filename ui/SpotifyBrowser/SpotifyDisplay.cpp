#include "ui/SpotifyBrowser/SpotifyDisplay.h"

#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"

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
    // Children are cut at the rounded corners.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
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
    painter.drawRoundedRect(glass.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

} // namespace tw
