/*
 * Paints one line of text, cut with an ellipsis when the widget is too narrow. Setters that can
 * alter the measured size call updateGeometry() as well as update(), so a layout asks sizeHint()
 * again. Measuring and painting build the same font from size_, weight_ and scale_, which keeps
 * the hint true to what is drawn.
 */
#include "ui/PanelText.h"

#include "ui/NowPlayingButtons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tw {
namespace {
constexpr double kLineFactor = 1.3;
} // namespace

PanelText::PanelText(double size, QFont::Weight weight, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), size_(size), weight_(weight), alignment_(alignment)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void PanelText::setScale(double s)
{
    scale_ = s;
    updateGeometry();
    update();
}

void PanelText::setTint(const QColor &tint, double opacity)
{
    colour_ = withAlpha(tint, opacity);
    update();
}

void PanelText::setText(const QString &text, const QString &help)
{
    // The tooltip is stored escaped, so help is escaped before it is compared.
    if (text == text_ && toolTip() == help.toHtmlEscaped())
        return;
    text_ = text;
    // A readout: a screen reader reads it by its text, which is also its description.
    setAccessibleName(text);
    setAccessibleDescription(text);
    setToolTip(help.toHtmlEscaped());
    updateGeometry();
    update();
}

QSize PanelText::sizeHint() const
{
    const QFontMetricsF metrics(panelFont(size_, weight_, scale_));
    // Rounded up so that no fraction of a pixel is cut off: size 10 at scale 1.5 gives 19.5, so 20
    // high.
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(size_ * kLineFactor * scale_))};
}

void PanelText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = panelFont(size_, weight_, scale_);
    painter.setFont(font);
    painter.setPen(colour_);
    painter.drawText(QRectF(rect()), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width()));
}

} // namespace tw
