/*
 * Draws a button as a kept body with a label on top, and opens a menu below it on a click if one
 * is set. paintCanvas takes opacity and label colour from the shared style for the lit and pressed
 * state, draws the body through body_ under a key of its look and size, and then calls paintLabel,
 * which subclasses may replace. The label is fitted anew on each paint, so its setter has nothing
 * to compute and just asks for a repaint.
 */
#include "ui/Faceplate/FaceplateButton.h"

#include "ui/Controls/HardwareButtonStyle.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/MenuButtonAccessible.h"

#include <QMenu>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tw {

FaceplateButton::FaceplateButton(QWidget *parent) : CanvasButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // menu_ is read at the click, so setMenu may come at any time after construction, and without
    // a menu this handler does nothing. popup returns at once, so it does not hold up other
    // handlers of the same click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (menu_)
            menu_->popup(mapToGlobal(QPoint(0, height())));
    });
}

void FaceplateButton::setLabel(const FaceplateButtonLabel &label)
{
    label_ = label;
    update();
}

void FaceplateButton::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

void FaceplateButton::setMenu(QMenu *menu)
{
    // Only the pointer is kept, with no ownership taken: the menu must live as long as this button
    // can be clicked, or be replaced with null first.
    menu_ = menu;
}

MenuButton::MenuButton(QWidget *parent) : FaceplateButton(parent)
{
    installMenuButtonAccessibility();
}

void FaceplateButton::paintCanvas(QPainter &painter)
{
    const HardwareButtonStyle style{isLit(), cornerRadius_};
    const QRectF rect(QPointF(0, 0), canvasSize());
    const auto face = style.face(isDown());
    painter.setOpacity(painter.opacity() * face.opacity);
    // The body (shadow, gradient, border) is the same on every paint of one look and size.
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(isLit()).arg(isDown()).arg(cornerRadius_).arg(rect.width()).arg(rect.height());
    // The key has to name whatever changes the body's look; a property left out of it would leave
    // the old body on screen after a change.
    body_.draw(painter, rect, key, [&](QPainter &p) { style.paintBody(p, rect, isDown()); });
    paintLabel(painter, HardwareButtonStyle::bodyRect(rect), face.label);
    if (hasFocus()) {
        // Back to full opacity, so that the focus ring does not fade with the face.
        painter.setOpacity(1.0);
        style.paintFocusRing(painter, rect);
    }
}

void FaceplateButton::paintLabel(QPainter &painter, const QRectF &body, const QColor &colour)
{
    const QRectF area = body.adjusted(label_.horizontalPadding, 0, -label_.horizontalPadding, 0);
    QFont font = canvasFont(isLit() ? label_.litText : label_.text, painter.device());
    const QString text = plainText();
    // One line shrinks to fit; more lines wrap, and shrink only when they still do not fit.
    if (label_.maxLines == 1) {
        font = fittedFont(font, text, area.width(), label_.minScale);
    } else {
        // With a minScale of 0.88 the factors tried are 1.0, 0.95 and 0.9. The last size tried
        // stays in font even if it does not fit, and the lines are elided further down.
        for (double factor = 1.0; factor >= label_.minScale; factor -= 0.05) {
            QFont trial = font;
            trial.setPointSizeF(font.pointSizeF() * factor);
            const QRectF needed = QFontMetricsF(trial).boundingRect(area, Qt::TextWordWrap | Qt::AlignCenter, text);
            font = trial;
            // The width is checked as well, since a single word too long to wrap makes the
            // bounding rectangle wider than the area; the 0.5 absorbs rounding in the height.
            if (needed.width() <= area.width() && needed.height() <= lineHeight(trial) * label_.maxLines + 0.5)
                break;
        }
    }
    const double textHeight = label_.maxLines == 1
        ? lineHeight(font)
        : std::min(QFontMetricsF(font).boundingRect(area, Qt::TextWordWrap | Qt::AlignCenter, text).height(),
                   lineHeight(font) * label_.maxLines);
    const bool hasSymbol = !label_.symbol.isEmpty();
    const double symbolSide = label_.symbolSize * 1.15;
    // Symbol and text are centred as one block: a symbol size of 26 gives a side of 29.9, and with
    // a spacing of 8 and a text 20 high the total is 57.9, so drawing starts 28.95 above the
    // centre.
    const double total = textHeight + (hasSymbol ? symbolSide + label_.spacing : 0.0);
    double y = area.center().y() - total / 2.0;
    if (hasSymbol) {
        const QRectF icon(area.center().x() - symbolSide / 2.0, y, symbolSide, symbolSide);
        const double pixels = symbolSide * canvasScale() * devicePixelRatioF();
        const QPixmap symbol = IconRegistry::pixmap(label_.symbol, int(std::ceil(pixels)), colour);
        drawKeptSymbol(painter, icon, label_.symbol, colour, symbol);
        y += symbolSide + label_.spacing;
    }
    painter.setFont(font);
    painter.setPen(colour);
    // What does not fit even at the smallest size ends in "…" instead of being cut off.
    const QStringList lines = elidedLines(text, font, area.width(), label_.maxLines);
    const double step = lines.size() > 1 ? lineHeight(font) : textHeight;
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(area.left(), y + double(i) * step, area.width(), step + 1),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
}

} // namespace tw
