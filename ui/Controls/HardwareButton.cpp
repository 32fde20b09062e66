/*
 * Keeps a button's text, symbol and style and turns them into a drawing. The setters store a value
 * and ask for a repaint, and paintEvent hands it all to the style with the live pressed and
 * focused flags. Text and symbol also count in sizeHint, so their setters call updateGeometry as
 * well.
 */
#include "ui/Controls/HardwareButton.h"

#include "ui/Controls/ButtonText.h"

#include <QFontMetrics>
#include <QPainter>

namespace tw {

HardwareButton::HardwareButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setLabelText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HardwareButton::setLabelText(const QString &text)
{
    label_ = text;
    setShownText(*this, text);
    updateGeometry();
    update();
}

void HardwareButton::setSymbol(const QString &symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void HardwareButton::setSelected(bool selected)
{
    if (style_.selected == selected)
        return;
    style_.selected = selected;
    update();
}

void HardwareButton::setCornerRadius(double radius)
{
    style_.cornerRadius = radius;
    update();
}

QSize HardwareButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A symbol adds 14 + 6 = 20 to the width: a label 50 wide asks for 82 alone and 102 with a
    // symbol.
    const double symbol = symbol_.isEmpty() ? 0.0 : HardwareButtonStyle::kSymbolSize + HardwareButtonStyle::kSymbolSpacing;
    return {metrics.horizontalAdvance(label_) + int(symbol) + 32, metrics.height() + 24};
}

void HardwareButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style_.paint(painter, QRectF(rect()), {label_, symbol_}, font(), isDown(), hasFocus());
}

} // namespace tw
