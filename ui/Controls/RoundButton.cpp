#include "ui/Controls/RoundButton.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace tw {

RoundButton::RoundButton(QWidget *parent) : CanvasButton(parent)
{
    // Power and mute are named after what a press does ("Power off", "Unmute"); lit is their look.
    setLitIsOnlyALook();
    setCursor(Qt::PointingHandCursor);
}

void RoundButton::placeFace(QPointF topLeft, double diameter)
{
    diameter_ = diameter;
    setCanvasRect(QRectF(topLeft - QPointF(kMargin, kMargin), QSizeF(diameter + 2 * kMargin, diameter + 2 * kMargin)));
}

void RoundButton::setSymbol(const QString &symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

bool RoundButton::hitButton(const QPoint &pos) const
{
    const QPointF p = toCanvas(pos) - QPointF(kMargin + diameter_ / 2, kMargin + diameter_ / 2);
    return std::hypot(p.x(), p.y()) <= diameter_ / 2;
}

void RoundButton::paintCanvas(QPainter &painter)
{
    const double d = diameter_;
    const QRectF face(kMargin, kMargin, d, d);
    const bool lit = isLit();
    const double opacity = isDown() ? 0.75 : 1.0;

    // Drop shadow, face gradient from the top-leading corner, then the two rims: the same on
    // every paint of one size, lit state and press.
    body_.draw(painter, canvasBounds(), QStringLiteral("%1|%2|%3").arg(d).arg(lit).arg(opacity), [&](QPainter &p) {
        p.setOpacity(opacity);
        QPainterPath circle;
        circle.addEllipse(face);
        drawShapeGlow(p, circle, QColor::fromRgbF(0, 0, 0, 0.8f), 6.0, QPointF(0, 3));
        QRadialGradient gradient(face.topLeft(), d);
        gradient.setColorAt(0.0, whiteLevel(0.16));
        gradient.setColorAt(1.0, whiteLevel(0.05));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawPath(circle);
        p.setBrush(Qt::NoBrush);
        const double inner = lit ? 2.0 : 1.0;
        p.setPen(QPen(lit ? panelAmber() : whiteLevel(1.0, 0.12), inner));
        p.drawEllipse(face.adjusted(inner / 2, inner / 2, -inner / 2, -inner / 2));
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.8f), 3.0));
        p.drawEllipse(face.adjusted(-1.5, -1.5, 1.5, 1.5));
    });
    painter.setOpacity(opacity);

    // The symbol at 0.3 d, with an amber glow while lit.
    const double side = 0.3 * d * 1.2;
    const QRectF icon(face.center().x() - side / 2, face.center().y() - side / 2, side, side);
    const QColor colour = lit ? panelAmberLit() : panelLabelSecondary();
    const double pixels = side * canvasScale() * devicePixelRatioF();
    const QPixmap symbol = IconRegistry::pixmap(symbol_, int(std::ceil(pixels)), colour);
    if (lit) {
        QColor glow = panelAmber();
        glow.setAlphaF(0.9f);
        drawGlow(painter, QStringLiteral("symbol|") + symbol_, icon, glow, 6.0,
                 [&](QPainter &p) { p.drawPixmap(icon, symbol, QRectF(symbol.rect())); });
    }
    drawKeptSymbol(painter, icon, symbol_, colour, symbol);
    if (hasFocus()) {
        // Outside the dark rim, inside the room kept for the shadow.
        const double out = 3.0 + kFocusRingWidth / 2.0;
        paintFocusRing(painter, face.adjusted(-out, -out, out, out), -1);
    }
}

} // namespace tw
