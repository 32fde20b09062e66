/*
 * Paints a checkable sidebar row, with the checked state choosing its frame, colour and font. The
 * title is stored for painting and also passed to setShownText, so setTitle is the one place that
 * changes both.
 */
#include "ui/SpotifyBrowser/SpotifySidebarRow.h"

#include "ui/Controls/ButtonText.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/ChosenRowLook.h"

#include <QPainter>

namespace tw {

SpotifySidebarRow::SpotifySidebarRow(QString symbol, const QString &title, QWidget *parent)
    : SelectableButton(parent), symbol_(std::move(symbol))
{
    setTitle(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    showFocusRingAround(*this, kChosenRowRadius);
    setCursor(Qt::PointingHandCursor);
}

void SpotifySidebarRow::setTitle(const QString &title)
{
    title_ = title;
    setShownText(*this, title);
    update();
}

QSize SpotifySidebarRow::sizeHint() const
{
    // Measured with the selected font whatever the state, so choosing a row does not change its
    // height. The 14 is room around the text: a font 16 high gives a row of 30.
    return {200, QFontMetrics(chosenRowFont(true)).height() + 14};
}

void SpotifySidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected) {
        painter.setPen(QPen(chosenRowStroke(), 1));
        painter.setBrush(chosenRowFill());
        painter.drawRoundedRect(frame, kChosenRowRadius, kChosenRowRadius);
    }
    const QColor foreground = selected ? panelAmberLit() : panelLabel();
    const QPixmap symbol = IconRegistry::pixmap(symbol_, 14, foreground, devicePixelRatioF());
    // Centres the 14 pixel symbol: in a row 30 high it runs from 8 to 22.
    const int mid = height() / 2;
    if (!symbol.isNull())
        painter.drawPixmap(10 + 2, mid - 7, symbol);
    const QFont font = chosenRowFont(selected);
    painter.setFont(font);
    painter.setPen(foreground);
    // Leading space, an 18 pixel symbol column and a gap, so titles start at 38. The symbol sits 2
    // pixels inside its column. With 8 kept free at the end, a row 200 wide leaves 154 for the
    // title.
    const int x = 10 + 18 + 10;
    const QString title = QFontMetrics(font).elidedText(title_, Qt::ElideRight, width() - x - 8);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace tw
