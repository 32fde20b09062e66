/*
 * Draws a button in two stages. The selected flag and the pressed argument choose colours, widths
 * and opacity; paintBody then lays down shadow, gradient and border in that order. paint wraps
 * this in the pressed opacity, adds symbol and text, and draws the focus ring last. Body, label
 * and ring all take their geometry from bodyRect, so they stay aligned in every state.
 */
#include "ui/Controls/HardwareButtonStyle.h"

#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPixmap>

namespace tw {
namespace {
constexpr double kPressedOpacity = 0.75;
constexpr double kSelectedBorderWidth = 1.5;
constexpr double kPlainBorderWidth = 1.0;
constexpr double kSelectedShadowRadius = 6.0;
constexpr double kPlainShadowRadius = 2.0;
constexpr double kShadowOffsetY = 1.0;
constexpr int kShadowSteps = 6;
// Room around the body on every side: the unselected shadow's reach. The selected glow is
// wider; it fades out within this room, since a widget paints nothing outside itself.
constexpr double kBodyMargin = kPlainShadowRadius;

QPainterPath roundedBody(const QRectF &rect, double radius)
{
    QPainterPath path;
    // Held to half the shorter side, so a large radius ends as a capsule: a 100 by 20 rectangle
    // with radius 15 gets 10.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
    path.addRoundedRect(rect, r, r);
    return path;
}

// A soft shadow: rings of the body shape, each a little larger and fainter, so the colour
// fades out over the radius the way a blur would.
void paintShadow(QPainter &painter, const QRectF &body, double cornerRadius, const QColor &colour,
                 double radius)
{
    if (radius <= 0.0 || colour.alphaF() <= 0.0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Each step fills the whole grown shape at the same alpha, so the colour builds up where steps
    // overlap: one layer at the outer edge, all six next to the body. A shadow alpha of 0.6 gives
    // each layer 0.6 * 2 / 7, about 0.17.
    for (int i = kShadowSteps; i >= 1; --i) {
        const double grow = radius * double(i) / kShadowSteps;
        QColor c = colour;
        c.setAlphaF(float(colour.alphaF() * 2.0 / (kShadowSteps + 1)));
        painter.setBrush(c);
        // The radius grows with the outline, which keeps the shadow's corners concentric with the
        // body's.
        painter.drawPath(roundedBody(body.adjusted(-grow, -grow, grow, grow), cornerRadius + grow));
    }
    painter.restore();
}
} // namespace

HardwareButtonStyle::Face HardwareButtonStyle::face(bool pressed) const
{
    Face f;
    if (selected) {
        f.label = panelAmberLit();
        f.gradientTop = srgb(0.2, 0.13, 0.05);
        f.gradientBottom = srgb(0.11, 0.07, 0.03);
        f.border = panelAmber();
        f.borderWidth = kSelectedBorderWidth;
        f.shadow = panelAmber();
        f.shadow.setAlphaF(0.35f);
        f.shadowRadius = kSelectedShadowRadius;
    } else {
        f.label = panelLabel();
        f.gradientTop = whiteLevel(0.13);
        f.gradientBottom = whiteLevel(0.065);
        f.border = whiteLevel(1.0, 0.09);
        f.borderWidth = kPlainBorderWidth;
        f.shadow = QColor::fromRgbF(0, 0, 0, 0.6f);
        f.shadowRadius = kPlainShadowRadius;
    }
    f.shadowOffsetY = kShadowOffsetY;
    f.opacity = pressed ? kPressedOpacity : 1.0;
    return f;
}

QRectF HardwareButtonStyle::bodyRect(const QRectF &rect)
{
    // The bottom gives up one unit more than the other sides, for the shadow's downward offset: a
    // 100 by 40 rect leaves a 96 by 35 body at (2, 2).
    return rect.adjusted(kBodyMargin, kBodyMargin, -kBodyMargin, -kBodyMargin - kShadowOffsetY);
}

void HardwareButtonStyle::paintBody(QPainter &painter, const QRectF &rect, bool pressed) const
{
    const Face f = face(pressed);
    const QRectF body = bodyRect(rect);
    if (body.width() <= 0 || body.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius is held to 2 + 1 = 3, so the selected glow's 6 shrinks to 3 while the plain
    // shadow keeps its 2.
    paintShadow(painter, body.translated(0, f.shadowOffsetY), cornerRadius, f.shadow,
                std::min(f.shadowRadius, kBodyMargin + f.shadowOffsetY));

    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0.0, f.gradientTop);
    gradient.setColorAt(1.0, f.gradientBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(roundedBody(body, cornerRadius));

    // The border lies inside the body: inset by half its width.
    const double half = f.borderWidth / 2.0;
    painter.setPen(QPen(f.border, f.borderWidth));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half width, so the stroke's outer edge follows the body's
    // corners: a 1.5 border on radius 8 is drawn at 7.25. The max keeps a square-cornered body
    // from getting a negative radius.
    painter.drawPath(roundedBody(body.adjusted(half, half, -half, -half), std::max(0.0, cornerRadius - half)));
    painter.restore();
}

void HardwareButtonStyle::paint(QPainter &painter, const QRectF &rect, const Label &label,
                                const QFont &font, bool pressed, bool focused) const
{
    const Face f = face(pressed);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, not replaced, so an opacity the caller has already set still counts.
    painter.setOpacity(painter.opacity() * f.opacity);
    paintBody(painter, rect, pressed);
    const QRectF room = bodyRect(rect).adjusted(kLabelPadding, 0, -kLabelPadding, 0);
    const QPixmap symbol = label.symbol.isEmpty()
        ? QPixmap()
        : IconRegistry::pixmap(label.symbol, int(kSymbolSize), f.label, painter.device()->devicePixelRatioF());
    // An unknown symbol gives a null pixmap and takes no room, so the text is centred as if no
    // symbol had been asked for.
    const double symbolWidth = symbol.isNull() ? 0.0 : kSymbolSize + kSymbolSpacing;
    const QFontMetricsF metrics(font);
    const QString text = metrics.elidedText(label.text, Qt::ElideRight, std::max(0.0, room.width() - symbolWidth));
    // Symbol and text together, centred.
    const double width = symbolWidth + metrics.horizontalAdvance(text);
    // With 84 of room, a symbol share of 20 and text 40 wide, the pair starts 12 in. When it is
    // wider than the room, the max pins it to the left edge.
    const double left = room.left() + std::max(0.0, (room.width() - width) / 2.0);
    if (!symbol.isNull())
        painter.drawPixmap(QPointF(left, room.center().y() - kSymbolSize / 2.0), symbol);
    painter.setFont(font);
    painter.setPen(f.label);
    painter.drawText(QRectF(left + symbolWidth, room.top(), room.right() - left - symbolWidth, room.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // Restored before the ring is drawn, so the pressed opacity does not fade the focus ring.
    painter.restore();
    if (focused)
        paintFocusRing(painter, rect);
}

void HardwareButtonStyle::paintFocusRing(QPainter &painter, const QRectF &rect) const
{
    // The qualifier is needed: without it the name would find this member, which hides the free
    // function.
    tw::paintFocusRing(painter, bodyRect(rect), cornerRadius);
}

} // namespace tw
