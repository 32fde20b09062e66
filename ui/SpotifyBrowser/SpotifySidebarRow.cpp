#include "ui/SpotifyBrowser/SpotifySidebarRow.h"

#include "ui/IconRegistry.h"
#include "ui/PanelColors.h"

#include <QPainter>

namespace tw {

namespace {
QFont rowFont(bool selected)
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}
} // namespace

SpotifySidebarRow::SpotifySidebarRow(QString symbol, const QString &title, QWidget *parent)
    : SelectableButton(parent), symbol_(std::move(symbol))
{
    setTitle(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SpotifySidebarRow::setTitle(const QString &title)
{
    title_ = title;
    setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setAccessibleName(title);
    update();
}

QSize SpotifySidebarRow::sizeHint() const
{
    return {200, QFontMetrics(rowFont(true)).height() + 14};
}

void SpotifySidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected) {
        painter.setPen(QPen(srgb(0.84, 0.65, 0.38, 0.5), 1));
        painter.setBrush(srgb(0.84, 0.65, 0.38, 0.12));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else if (hasFocus()) {
        painter.setPen(QPen(panelHairline(), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const QColor foreground = selected ? panelAmberLit() : panelLabel();
    const QPixmap symbol = IconRegistry::pixmap(symbol_, 14, foreground, devicePixelRatioF());
    const int mid = height() / 2;
    if (!symbol.isNull())
        painter.drawPixmap(10 + 2, mid - 7, symbol);
    const QFont font = rowFont(selected);
    painter.setFont(font);
    painter.setPen(foreground);
    const int x = 10 + 18 + 10;
    const QString title = QFontMetrics(font).elidedText(title_, Qt::ElideRight, width() - x - 8);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace tw
