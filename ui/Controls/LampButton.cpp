/*
 * Draws a small lamp above its word as the label of a faceplate button. showState() passes the lit
 * state to the base class and keeps the zone's state here, where it only decides the opacity.
 * paintCanvas() sets that opacity before handing over to the base class, and paintLabel() reads
 * the lit state back to choose lamp and word.
 */
#include "ui/Controls/LampButton.h"

#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PixelLayer.h"

#include <QPainter>
#include <QPainterPath>

namespace tw {
namespace {
constexpr double kLamp = 10.0;
constexpr double kSpacing = 12.0;
constexpr double kOffOpacity = 0.55;
constexpr double kLampGlow = 5.0;
constexpr double kLampGlowReach = 2 * kLampGlow + 1.0; // the glow's reach, and a pixel's rounding
const TextStyle kWord{15.0, QFont::Medium, 1.4};
} // namespace

LampButton::LampButton(QWidget *parent) : FaceplateButton(parent) {}

void LampButton::showState(bool lit, bool zoneOn)
{
    setLit(lit);
    setAccessibleDescription(lit ? QStringLiteral("On") : QStringLiteral("Off"));
    // The zone's state is held in this class, so its repaint is requested here, and only on a real
    // change.
    if (zoneOn != zoneOn_) {
        zoneOn_ = zoneOn;
        update();
    }
}

void LampButton::paintCanvas(QPainter &painter)
{
    painter.setOpacity(zoneOn_ ? 1.0 : kOffOpacity);
    FaceplateButton::paintCanvas(painter);
}

void LampButton::paintLabel(QPainter &painter, const QRectF &body, const QColor &colour)
{
    const bool lit = isLit();
    const QFont font = canvasFont(kWord, painter.device());
    const double wordHeight = lineHeight(font);
    // Lamp, gap and word are centred as one block: a word 18 high makes it 10 + 12 + 18 = 40, so
    // the lamp starts 20 above the centre.
    const double top = body.center().y() - (kLamp + kSpacing + wordHeight) / 2.0;
    const QRectF lamp(body.center().x() - kLamp / 2.0, top, kLamp, kLamp);
    // The lamp with its glow, kept as a picture painted at the painter's opacity.
    const QRectF reach = lamp.adjusted(-kLampGlowReach, -kLampGlowReach, kLampGlowReach, kLampGlowReach);
    // The key separates the lit picture from the unlit one. Anything else that came to alter the
    // drawing would have to join it.
    drawKeptAtOpacity(painter, reach, QStringLiteral("lamp|%1").arg(lit), [&](QPainter &p) {
        QPainterPath circle;
        circle.addEllipse(lamp);
        if (lit) {
            QColor glow = panelAmberLit();
            glow.setAlphaF(0.9f);
            drawShapeGlow(p, circle, glow, kLampGlow);
        }
        p.fillPath(circle, lit ? panelAmberLit() : whiteLevel(0.16));
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1.0));
        p.setBrush(Qt::NoBrush);
        // The inset of half a point keeps the 1-point outline, which is centred on its path,
        // inside the lamp's 10 points.
        p.drawEllipse(lamp.adjusted(0.5, 0.5, -0.5, -0.5));
    });
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(body.left(), top + kLamp + kSpacing, body.width(), wordHeight),
                     Qt::AlignHCenter | Qt::AlignTop, lit ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

} // namespace tw
