/*
 * Sizes, paints and hit-tests the panel's buttons. The shared base holds scale, tint and focus
 * ring; its setters store a value and ask for a repaint, and for a new layout where the size
 * depends on it. Each button derives its size hint and its painting from the same measures times
 * the scale, so they must change together. The body goes through a kept picture, while symbol and
 * text are drawn over it on each paint.
 */
#include "ui/NowPlaying/NowPlayingButtons.h"

#include "ui/Controls/ButtonText.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PixelLayer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace tw {
namespace {
// A negative radius means half the height: a rectangle 60 tall gets corners of 30, which makes a
// capsule.
QPainterPath buttonShape(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = radius < 0 ? rect.height() / 2 : radius;
    path.addRoundedRect(rect, r, r);
    return path;
}

// A button's body, a translucent fill and the outline drawn with pen, kept as a picture at the
// painter's opacity: a translucent antialiased shape many lines tall is otherwise split over
// Qt's paint threads on every paint, and waking them costs far more than the shape. outline
// is the outlined shape's own key (its kind and radius); the size comes from area.
void drawBody(QPainter &painter, const QRectF &area, const QString &outline, const QColor &fill, const QPen &pen,
              const std::function<void(QPainter &)> &paintShape)
{
    // Whatever alters the picture besides its size must be in the key, or a stale picture is
    // shown. rgba() includes the alpha, so the pressed and the released outline get separate
    // pictures.
    const QString key = QStringLiteral("buttonBody|%1|%2|%3|%4")
                            .arg(outline)
                            .arg(fill.rgba(), 0, 16)
                            .arg(pen.color().rgba(), 0, 16)
                            .arg(pen.widthF());
    drawKeptAtOpacity(painter, area, key, [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        paintShape(p);
    });
}

void drawSymbol(QPainter &painter, const QString &symbol, const QPointF &centre, double size, const QColor &colour)
{
    // The offset uses the rounded size so that the image stays centred: 22.6 becomes 23 pixels,
    // drawn 11.5 left of and above the centre.
    const int pixels = std::max(1, int(std::lround(size)));
    const QPixmap image = IconRegistry::pixmap(symbol, pixels, colour, painter.device()->devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(centre.x() - pixels / 2.0, centre.y() - pixels / 2.0), image);
}
} // namespace

// Multiplies the opacity the colour already has: a colour at 0.5 with a of 0.5 ends at 0.25.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// Sized in pixels, so the text follows the scale and not the screen's font resolution: 20 at scale
// 1.13 gives 23. Qt accepts only sizes above zero, hence the lower limit of 1.
QFont panelFont(double size, QFont::Weight weight, double s)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(size * s))));
    font.setWeight(weight);
    return font;
}

TintedButton::TintedButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    outlineFocus();
}

void TintedButton::setScale(double s)
{
    scale_ = s;
    outlineFocus();
    updateGeometry();
    update();
}

void TintedButton::setFocusRadius(double radius)
{
    focusRadius_ = radius;
    outlineFocus();
}

// The ring takes a radius in scaled pixels, so it is set again whenever scale or radius changes. A
// negative radius is a marker and is passed on unscaled.
void TintedButton::outlineFocus()
{
    showFocusRingAround(*this, focusRadius_ < 0 ? -1 : focusRadius_ * scale_);
}

void TintedButton::setTint(const QColor &tint)
{
    tint_ = tint;
    update();
}

PanelButton::PanelButton(const Look &look, QWidget *parent) : TintedButton(parent), look_(look)
{
    setFocusRadius(look.radius);
}

void PanelButton::setSymbol(const QString &symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void PanelButton::setLabel(const QString &text)
{
    label_ = text;
    // sizeHint and paintEvent read label_, not the button's own text, so an ampersand is measured
    // and drawn as it was given.
    setShownText(*this, text);
    updateGeometry();
    update();
}

// A capsule with a symbol and a label 100 pixels wide at scale 1.5 needs 78 + 100 + 45 = 223 by 90
// pixels. Rounding up keeps the last letter from being cut.
QSize PanelButton::sizeHint() const
{
    const QFontMetricsF metrics(panelFont(look_.textSize, look_.textWeight, scale()));
    double width = 2 * look_.padding * scale() + metrics.horizontalAdvance(label_);
    if (!symbol_.isEmpty())
        width += (look_.symbolSize + look_.spacing) * scale();
    return {int(std::ceil(width)), int(std::ceil(look_.height * scale()))};
}

// A click in a corner outside the outline misses: in a capsule 60 tall, the point (1, 1) lies
// beyond the arc. Key presses do not pass through here.
bool PanelButton::hitButton(const QPoint &pos) const
{
    return buttonShape(QRectF(rect()), look_.radius < 0 ? -1 : look_.radius * scale()).contains(pos);
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const double s = scale();
    // A pen straddles its path, so moving the path in by half the stroke keeps the outline inside
    // the body. The radius shrinks alike to keep both arcs parallel: a radius of 10 with a stroke
    // of 1.5 is drawn at 9.25.
    const double inset = look_.strokeWidth * s / 2;
    const double radius = look_.radius < 0 ? -1 : look_.radius * s;
    const QRectF body(rect());
    const QColor fill = look_.fillTint > 0 ? withAlpha(tint(), look_.fillTint) : QColor::fromRgbF(0, 0, 0, 0.35f);
    const double strokeOpacity = isDown() ? 1.0 : look_.strokeOpacity;
    const QPen pen(withAlpha(tint(), strokeOpacity), look_.strokeWidth * s);
    drawBody(painter, body, QStringLiteral("rounded %1").arg(radius), fill, pen, [&](QPainter &p) {
        p.fillPath(buttonShape(body, radius), fill);
        p.strokePath(buttonShape(body.adjusted(inset, inset, -inset, -inset), radius < 0 ? -1 : radius - inset), pen);
    });
    const QFont font = panelFont(look_.textSize, look_.textWeight, s);
    const QFontMetricsF metrics(font);
    const double symbolWidth = symbol_.isEmpty() ? 0 : (look_.symbolSize + look_.spacing) * s;
    const double content = symbolWidth + metrics.horizontalAdvance(label_);
    // Symbol, gap and text are centred as one group. At the hinted width of 223 with 145 of
    // content, x is 39, the scaled padding; extra width is shared by both sides.
    double x = (width() - content) / 2;
    if (!symbol_.isEmpty()) {
        drawSymbol(painter, symbol_, QPointF(x + look_.symbolSize * s / 2, height() / 2.0), look_.symbolSize * s, tint());
        x += symbolWidth;
    }
    painter.setFont(font);
    painter.setPen(tint());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     label_);
}

CircleButton::CircleButton(double diameter, QWidget *parent) : TintedButton(parent), diameter_(diameter)
{
}

void CircleButton::setSymbol(const QString &symbol)
{
    symbol_ = symbol;
    update();
}

QSize CircleButton::sizeHint() const
{
    const int d = int(std::ceil(diameter_ * scale()));
    return {d, d};
}

// Follows the widget's rectangle as paintEvent does, so the clickable area still matches the
// drawing if a parent stretches the button into an oval.
bool CircleButton::hitButton(const QPoint &pos) const
{
    QPainterPath disc;
    disc.addEllipse(QRectF(rect()));
    return disc.contains(pos);
}

void CircleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The transport stack is drawn faint while it cannot act.
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    const double s = scale();
    const QRectF disc(rect());
    const QColor fill = QColor::fromRgbF(0, 0, 0, 0.35f);
    // Half the stroke of 1.2, which keeps the outline within the disc.
    const double inset = 0.6 * s;
    const QPen pen(withAlpha(tint(), isDown() ? 1.0 : 0.55), 1.2 * s);
    drawBody(painter, disc, QStringLiteral("disc"), fill, pen, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
        p.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    });
    // Sized from diameter_ and not from the laid-out rectangle: a diameter of 50 at scale 2 gives
    // a symbol of 32 pixels.
    drawSymbol(painter, symbol_, disc.center(), 0.32 * diameter_ * s, tint());
}

} // namespace tw
