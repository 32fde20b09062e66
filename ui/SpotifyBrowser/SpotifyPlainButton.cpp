/*
 * Draws a flat button with a symbol, a label or both, or a symbol inside a thin ring. The look is
 * given at construction, while symbol, label and menu can change later. sizeHint() and
 * paintEvent() add up the same paddings and spacings separately, so a change to one has to be
 * repeated in the other or labels will be cut.
 */
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"

#include "ui/Controls/ButtonText.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/MenuButtonAccessible.h"

#include <QMenu>
#include <QPainter>

#include <cmath>

namespace tw {

SpotifyPlainButton::SpotifyPlainButton(const Look &look, QWidget *parent) : TintedButton(parent), look_(look)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (look.circle <= 0)
        setFocusRadius(4); // a circled symbol keeps the round ring
    // Connected at construction, so this runs ahead of handlers that an owner connects later to
    // the same signal. Without a menu it does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (menu_)
            menu_->popup(mapToGlobal(QPoint(0, height())));
    });
}

void SpotifyPlainButton::setSymbol(const QString &symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void SpotifyPlainButton::setLabel(const QString &text)
{
    label_ = text;
    setShownText(*this, text);
    updateGeometry();
    update();
}

void SpotifyPlainButton::setMenu(QMenu *menu)
{
    menu_ = menu;
    setAccessibleMenu(*this, menu);
}

QSize SpotifyPlainButton::sizeHint() const
{
    // With a ring, its diameter alone sets the size, rounded up, and a label adds nothing.
    if (look_.circle > 0) {
        const int d = int(std::ceil(look_.circle));
        return {d, d};
    }
    double width = 2 * look_.padding;
    if (!symbol_.isEmpty())
        width += look_.symbolSize;
    // The spacing counts only between a symbol and a label. Example: padding 4, symbol 14, spacing
    // 6 and a text of 50.3 make 8 + 14 + 6 + 50.3 = 78.3, rounded up to 79.
    if (!label_.isEmpty())
        width += (symbol_.isEmpty() ? 0 : look_.spacing)
                 + QFontMetricsF(panelFont(look_.textSize, look_.weight, 1)).horizontalAdvance(label_);
    return {int(std::ceil(width)), int(std::ceil(look_.height))};
}

void SpotifyPlainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Being disabled takes precedence over being pressed.
    painter.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.4);
    const QColor colour = tint();
    if (look_.circle > 0) {
        const QRectF ring = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withAlpha(colour, look_.circleOpacity), 1));
        painter.drawEllipse(ring);
    }
    double x = look_.padding;
    // Inside a ring the symbol is centred and the padding no longer decides its position.
    if (look_.circle > 0)
        x = (width() - look_.symbolSize) / 2;
    if (!symbol_.isEmpty()) {
        // At least one pixel is requested, even for a tiny symbol size.
        const int pixels = std::max(1, int(std::lround(look_.symbolSize)));
        const QPixmap image = IconRegistry::pixmap(symbol_, pixels, colour, devicePixelRatioF());
        if (!image.isNull())
            painter.drawPixmap(QPointF(x, (height() - pixels) / 2.0), image);
        x += look_.symbolSize + look_.spacing;
    }
    if (label_.isEmpty())
        return;
    const QFont font = panelFont(look_.textSize, look_.weight, 1);
    painter.setFont(font);
    painter.setPen(colour);
    // With the numbers from sizeHint() x is 4 + 14 + 6 = 24 and the room 79 - 24 - 4 = 51, enough
    // for 50.3. The text is shortened only when the button is narrower than its hint.
    const double room = width() - x - look_.padding;
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(label_, Qt::ElideRight, room));
}

} // namespace tw
