/*
 * A button that fits its width to a device's name and paints symbol, name and a chevron on the
 * hardware face. Setting the device stores both values, then resizes and repaints. Measuring and
 * painting share the same font and spacing constants, so a change to one layout must be made in
 * the other.
 */
#include "ui/SpotifyBrowser/SpotifyDeviceButton.h"

#include "ui/Controls/IconRegistry.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
constexpr int kPadding = 14;
constexpr int kSpacing = 8;
constexpr int kSymbolSize = 16;
constexpr int kChevronSize = 10;
constexpr int kHeight = 32;

QFont labelFont()
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace

SpotifyDeviceButton::SpotifyDeviceButton(QWidget *parent) : HardwareButton(QString(), parent)
{
    setCornerRadius(6);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SpotifyDeviceButton::setDevice(const QString &text, const QString &symbol)
{
    // The sheet sets the device on each refresh, so unchanged values must not cost a resize and
    // repaint.
    if (text == label_ && symbol == symbol_)
        return;
    label_ = text;
    symbol_ = symbol;
    setLabelText(text);
    // The size is computed from the stored label, so the label has to be assigned first.
    setFixedSize(sizeHint());
    update();
}

QSize SpotifyDeviceButton::sizeHint() const
{
    // Rounding up and adding 1 keeps a fraction of a unit from eliding a name that fits.
    const int text = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(label_))) + 1;
    // A text width of 100 gives 28 + 16 + 8 + 100 + 8 + 10 = 170.
    const int content = 2 * kPadding + kSymbolSize + kSpacing + text + kSpacing + kChevronSize;
    // The face leaves room around the body for its shadow.
    const QRectF probe(0, 0, 200, kHeight);
    // Only the difference between the probe and its body counts, not the 200 itself. This holds as
    // long as the side room does not depend on the width.
    const int shadowRoom = int(std::ceil(probe.width() - HardwareButtonStyle::bodyRect(probe).width()));
    return {content + shadowRoom, kHeight};
}

void SpotifyDeviceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HardwareButtonStyle style = buttonStyle();
    const HardwareButtonStyle::Face face = style.face(isDown());
    painter.setOpacity(face.opacity);
    style.paintBody(painter, QRectF(rect()), isDown());
    const QRectF body = HardwareButtonStyle::bodyRect(QRectF(rect()));
    const qreal dpr = devicePixelRatioF();
    const double mid = body.center().y();
    double x = body.left() + kPadding;
    const QPixmap symbol = IconRegistry::pixmap(symbol_, kSymbolSize, face.label, dpr);
    if (!symbol.isNull())
        painter.drawPixmap(QPointF(x, mid - kSymbolSize / 2.0), symbol);
    // The step is taken even without a symbol, so the text does not shift.
    x += kSymbolSize + kSpacing;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double chevronX = body.right() - kPadding - kChevronSize;
    painter.setFont(font);
    painter.setPen(face.label);
    // In a very narrow button the difference would be negative, so it stops at 0.
    const double room = std::max(0.0, chevronX - kSpacing - x);
    painter.drawText(QRectF(x, body.top(), room, body.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(label_, Qt::ElideRight, room));
    const QPixmap chevron = IconRegistry::pixmap(QStringLiteral("chevron.down"), kChevronSize, face.label, dpr);
    if (!chevron.isNull())
        painter.drawPixmap(QPointF(chevronX, mid - kChevronSize / 2.0), chevron);
    if (hasFocus()) {
        // The focus ring is drawn at full strength, whatever opacity the face has.
        painter.setOpacity(1.0);
        style.paintFocusRing(painter, QRectF(rect()));
    }
}

} // namespace tw
