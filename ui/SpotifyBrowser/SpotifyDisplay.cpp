#include "ui/SpotifyBrowser/SpotifyDisplay.h"

#include "ui/PanelColors.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace tw {

namespace {
constexpr double kRadius = 10;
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
