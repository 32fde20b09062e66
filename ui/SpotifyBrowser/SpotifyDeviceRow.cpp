/*
 * Paints one device row by hand from the data last passed to setRow(). That method keeps a copy,
 * hands the name, selected state and description to the button for assistive technology, and asks
 * for layout and repaint. paintEvent() then takes fixed space from both ends and gives the name
 * what remains.
 */
#include "ui/SpotifyBrowser/SpotifyDeviceRow.h"

#include "ui/Controls/ButtonText.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/ChosenRowLook.h"

#include <QPainter>
#include <QPainterPath>

namespace tw {

namespace {
constexpr int kPadX = 10;
constexpr int kPadY = 8;
constexpr int kSpacing = 10;
constexpr int kSymbolColumn = 22;

} // namespace

SpotifyDeviceRow::SpotifyDeviceRow(QWidget *parent) : SelectableButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    showFocusRingAround(*this, kChosenRowRadius);
    setCursor(Qt::PointingHandCursor);
}

void SpotifyDeviceRow::setRow(const DevicePickerRow &row)
{
    row_ = row;
    setShownText(*this, row.device.name);
    setSelectedState(row.isTarget);
    setAccessibleDescription(row.isActive ? tr("Playing") : QString());
    // The font depends on isTarget and sizeHint() on the font, so new data can change the height
    // as well as the picture.
    updateGeometry();
    update();
}

QSize SpotifyDeviceRow::sizeHint() const
{
    const QFontMetrics metrics(chosenRowFont(row_.isTarget));
    return {240, metrics.height() + 2 * kPadY};
}

void SpotifyDeviceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool target = row_.isTarget;
    // Half a pixel inwards, the 1 pixel pen falls on whole pixels and stays inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(target ? chosenRowStroke() : panelHairline(), 1));
    painter.setBrush(target ? chosenRowFill() : whiteLevel(1.0, 0.03));
    painter.drawRoundedRect(frame, kChosenRowRadius, kChosenRowRadius);

    const QColor foreground = target ? panelAmberLit() : panelLabel();
    const qreal dpr = devicePixelRatioF();
    int x = kPadX;
    const int mid = height() / 2;
    const QPixmap symbol = IconRegistry::pixmap(row_.device.symbolName(), 16, foreground, dpr);
    if (!symbol.isNull())
        painter.drawPixmap(x + (kSymbolColumn - 16) / 2, mid - 8, symbol);
    // The name starts at 10 + 22 + 10 = 42 even when the symbol has no pixmap, which keeps the
    // names of all rows aligned.
    x += kSymbolColumn + kSpacing;

    int right = width() - kPadX;
    // In a row 240 wide, right goes from 230 to 216, where the checkmark is drawn, and then to
    // 206, leaving 206 - 42 = 164 for the name. The space is taken even if the pixmap is null.
    if (target) {
        const QPixmap check = IconRegistry::pixmap(QStringLiteral("checkmark"), 14, panelAmberLit(), dpr);
        right -= 14;
        if (!check.isNull())
            painter.drawPixmap(right, mid - 7, check);
        right -= kSpacing;
    }
    const QFont font = chosenRowFont(target);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    int nameRoom = right - x;
    // Set aside before eliding, so a long name cannot push the speaker out: 164 becomes 142 for a
    // target that is also playing. The speaker is drawn straight after the elided text, not at the
    // row's right end.
    const int speaker = row_.isActive ? 12 + kSpacing : 0;
    const QString name = metrics.elidedText(row_.device.name, Qt::ElideRight, std::max(0, nameRoom - speaker));
    painter.setPen(foreground);
    painter.drawText(QRect(x, 0, metrics.horizontalAdvance(name), height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (row_.isActive) {
        const QPixmap wave = IconRegistry::pixmap(QStringLiteral("speaker.wave.2.fill"), 12, panelLabelSecondary(), dpr);
        if (!wave.isNull())
            painter.drawPixmap(x + metrics.horizontalAdvance(name) + kSpacing, mid - 6, wave);
    }
}

} // namespace tw
