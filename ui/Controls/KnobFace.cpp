#include "ui/Controls/KnobFace.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/KnobModel.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PixelLayer.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace tw {
namespace {
constexpr double kDimmedOpacity = 0.55;
constexpr double kBodyInset = 0.075;
constexpr double kShadowMargin = 0.2; // room around the square for the drop shadow
constexpr double kPointerGlow = 3.0;
constexpr double kPointerGlowReach = 2 * kPointerGlow + 1.0; // the glow's reach, and a pixel's rounding

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Layers 1 to 5 into a square of side s at the origin.
void paintStillLayers(QPainter &p, double s)
{
    const QRectF square(0, 0, s, s);
    const QPointF centre = square.center();
    const double r = s / 2.0;

    // 1. Shadow disc.
    QPainterPath disc;
    disc.addEllipse(square);
    drawShapeGlow(p, disc, QColor::fromRgbF(0, 0, 0, 0.85f), 0.07 * s, QPointF(0, 0.04 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(square);

    // 2. Knurled ring and its ticks.
    QLinearGradient ring(QPointF(0, 0), QPointF(s, s));
    ring.setColorAt(0.0, withAlpha(panelAmberLit(), 0.9));
    ring.setColorAt(1.0 / 3.0, panelAmberDark());
    ring.setColorAt(2.0 / 3.0, whiteLevel(0.2));
    ring.setColorAt(1.0, withAlpha(panelAmber(), 0.8));
    p.setBrush(ring);
    p.drawEllipse(square);
    const int n = knobTickCount(s);
    const QPen dark(QColor::fromRgbF(0, 0, 0, 0.55f), std::max(0.006 * s, 0.7));
    const QPen light(QColor::fromRgbF(1, 1, 1, 0.25f), std::max(0.006 * s, 0.7));
    for (int i = 0; i < n; ++i) {
        const double a = double(i) / n * 2.0 * std::numbers::pi;
        const QPointF unit(std::cos(a), std::sin(a));
        p.setPen(i % 2 == 0 ? dark : light);
        p.drawLine(centre + 0.9 * r * unit, centre + r * unit);
    }

    // 3. Body: conic gradient clockwise from angle 0 (east).
    const QRectF body = square.adjusted(kBodyInset * s, kBodyInset * s, -kBodyInset * s, -kBodyInset * s);
    const double greys[] = {0.1, 0.3, 0.09, 0.22, 0.08, 0.28, 0.1};
    QConicalGradient conic(centre, 0.0);
    const int stops = int(std::size(greys));
    for (int i = 0; i < stops; ++i) // Qt turns counter-clockwise: mirror the positions
        conic.setColorAt(1.0 - double(i) / (stops - 1), whiteLevel(greys[i]));
    p.setPen(Qt::NoPen);
    p.setBrush(conic);
    p.drawEllipse(body);

    // 4. Highlight.
    QRadialGradient highlight(body.left() + 0.35 * body.width(), body.top() + 0.25 * body.height(), 0.5 * s);
    highlight.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, 0.1f));
    highlight.setColorAt(1.0, Qt::transparent);
    p.setBrush(highlight);
    p.drawEllipse(body);

    // 5. Bevel, stroked inside the body's edge.
    const double bevel = std::max(0.008 * s, 1.0);
    QLinearGradient bevelGradient(body.topLeft(), body.bottomLeft());
    bevelGradient.setColorAt(0.0, withAlpha(panelAmberLit(), 0.7));
    bevelGradient.setColorAt(1.0, withAlpha(panelAmberDark(), 0.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(bevelGradient), bevel));
    p.drawEllipse(body.adjusted(bevel / 2, bevel / 2, -bevel / 2, -bevel / 2));
}

// The pointer upright above the origin, for a knob of side s.
QRectF pointerCapsule(double s)
{
    const double width = std::max(0.014 * s, 2.0);
    const double height = 0.1 * s;
    return QRectF(-width / 2, -0.34 * s - height / 2, width, height);
}

QTransform pointerTurn(const QRectF &square, double angle)
{
    return QTransform::fromTranslate(square.center().x(), square.center().y()).rotate(angle);
}

} // namespace

QRectF knobPointerReach(const QRectF &square, double fraction)
{
    const QTransform turn = pointerTurn(square, knobPointerAngle(fraction));
    return turn.mapRect(pointerCapsule(square.width()))
        .adjusted(-kPointerGlowReach, -kPointerGlowReach, kPointerGlowReach, kPointerGlowReach);
}

void paintKnobFace(QPainter &painter, PixelLayer &still, const QRectF &square, double fraction, bool dimmed)
{
    const double s = square.width();
    if (s <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * (dimmed ? kDimmedOpacity : 1.0));
    const double margin = kShadowMargin * s;
    const QRectF area = square.adjusted(-margin, -margin, margin, margin);
    still.draw(painter, area, keyNumber(square.left()) + QLatin1Char(',') + keyNumber(square.top()) + QLatin1Char(' ') + keyNumber(s), [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(square.topLeft());
        paintStillLayers(p, s);
    });

    // 6. Pointer: a capsule above the centre, turned about it, with an amber glow. Kept as a
    // picture per angle: the turned glow is resampled line by line (and split over Qt's paint
    // threads) on every paint otherwise. The picture is painted at the opacity, as drawn
    // directly, and copied whole.
    const double angle = knobPointerAngle(fraction);
    const QTransform turn = pointerTurn(square, angle);
    const QRectF reach = knobPointerReach(square, fraction);
    const QString key = QStringLiteral("knobPointer|") + keyNumber(s) + QLatin1Char('|') + keyNumber(angle);
    drawKeptAtOpacity(painter, reach, key, [&](QPainter &p) {
        const QRectF capsule = pointerCapsule(s);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(turn, true);
        QColor glow = panelAmber();
        glow.setAlphaF(0.8f);
        drawShapeGlow(p, path, glow, kPointerGlow);
        p.setPen(Qt::NoPen);
        p.setBrush(panelAmberLit());
        p.drawPath(path);
    });
    painter.restore();
}

} // namespace tw
