/*
 * Paints two-tone grooves and plain rules, both for any painter and as two small widgets that draw
 * themselves through the same functions. The horizontal groove is filled directly, while the
 * vertical one and the rule go through drawKept() under a key naming what varies in their picture.
 */
#include "ui/Controls/PanelDivider.h"

#include "ui/Controls/PixelLayer.h"

#include <QPainter>

namespace tw {
namespace {
constexpr int kLine = 1;
const QColor kGroove = QColor::fromRgbF(0, 0, 0, 0.7f);
const QColor kEdge = QColor::fromRgbF(1, 1, 1, 0.07f);
} // namespace

void paintDivider(QPainter &painter, const QRectF &rect)
{
    // Only the top two rows of rect are painted; any further height stays untouched.
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), kLine), kGroove);
    painter.fillRect(QRectF(rect.left(), rect.top() + kLine, rect.width(), kLine), kEdge);
}

void paintVerticalDivider(QPainter &painter, const QRectF &rect)
{
    // Kept as a picture: a translucent fill down many lines is split over Qt's paint threads,
    // and waking them costs far more than the fill.
    const QRectF grooves(rect.left(), rect.top(), 2 * kLine, rect.height());
    // Height is the only varying part of this picture, since width and colours are constants, so
    // it alone goes into the key.
    drawKept(painter, grooves, QStringLiteral("divider|%1").arg(rect.height()), [&](QPainter &p) {
        p.fillRect(QRectF(rect.left(), rect.top(), kLine, rect.height()), kGroove);
        p.fillRect(QRectF(rect.left() + kLine, rect.top(), kLine, rect.height()), kEdge);
    });
}

void paintRule(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    // Colour, with its alpha, and size all shape the picture: opaque white, 1 wide and 40 high,
    // gives "rule|ffffffff|1x40".
    const QString key = QStringLiteral("rule|%1|%2x%3").arg(colour.rgba(), 0, 16).arg(rect.width()).arg(rect.height());
    drawKept(painter, rect, key, [&](QPainter &p) { p.fillRect(rect, colour); });
}

PanelDivider::PanelDivider(QWidget *parent) : QWidget(parent)
{
    // Exactly the two rows paintDivider() fills, so the groove takes up the whole widget.
    setFixedHeight(2 * kLine);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDivider(painter, QRectF(rect()));
}

VerticalPanelDivider::VerticalPanelDivider(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(2 * kLine);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VerticalPanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintVerticalDivider(painter, QRectF(rect()));
}

} // namespace tw
