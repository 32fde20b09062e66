/*
 * Shows a scalable text, shortened to the space available, and hands the same text to screen
 * readers. The setters store their state and request a repaint, plus a new layout where the size
 * hint depends on it. sizeHint() and paintEvent() build their font from the same size, weight and
 * scale, so measuring and drawing agree. How many lines appear is decided only when painting, from
 * the widget's real height.
 */
#include "ui/Controls/PanelText.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
constexpr double kLineFactor = 1.3;
constexpr char kLabelProperty[] = "tw.readAsLabel";

QAccessibleInterface *labelFactory(const QString &, QObject *object)
{
    auto *text = qobject_cast<PanelText *>(object);
    if (!text || !text->property(kLabelProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(text, QAccessible::StaticText);
}
} // namespace

PanelText::PanelText(double size, QFont::Weight weight, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), size_(size), weight_(weight), alignment_(alignment)
{
    // The widget has to receive mouse events for its tooltip to appear.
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
    // toolTip() holds the converted help, so help is converted before comparing. Returning early
    // spares a layout, a repaint and accessibility updates when the same readout arrives again.
    if (text == text_ && toolTip() == plainToolTip(help))
        return;
    text_ = text;
    // A readout: a screen reader reads it by its text, which is also its description.
    setAccessibleName(text);
    setAccessibleDescription(text);
    setToolTip(plainToolTip(help));
    updateGeometry();
    update();
}

void PanelText::readAsLabel()
{
    static const bool installed = [] {
        QAccessible::installFactory(labelFactory);
        return true;
    }();
    (void)installed;
    // Has to be set before Qt makes this widget's interface, which it then keeps. setText() sets
    // an accessible name and can trigger that, so this call belongs before it.
    setProperty(kLabelProperty, true);
}

void PanelText::setMaxLines(int lines)
{
    // At least 1, because paintEvent() uses it as the upper bound of a clamp whose lower bound is
    // 1.
    maxLines_ = std::max(1, lines);
    update();
}

QSize PanelText::sizeHint() const
{
    const QFontMetricsF metrics(panelFont(size_, weight_, scale_));
    // Asks for the full text on one line, whatever maxLines_ says; further lines appear only if
    // the layout grants more height. Size 15 at scale 1 gives 19.5, rounded up to 20 so nothing is
    // cut.
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(size_ * kLineFactor * scale_))};
}

void PanelText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = panelFont(size_, weight_, scale_);
    painter.setFont(font);
    painter.setPen(colour_);
    const QFontMetricsF metrics(font);
    // A height of 50 with a line spacing of 18 has room for 2 lines, if maxLines_ allows them. A
    // widget lower than one line still draws one.
    const int lines = std::clamp(int(height() / metrics.lineSpacing()), 1, maxLines_);
    if (lines == 1) {
        painter.drawText(QRectF(rect()), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine,
                         metrics.elidedText(text_, Qt::ElideRight, width()));
        return;
    }
    const QStringList shown = elidedLines(text_, font, width(), lines);
    // Centres the lines actually returned, which may be fewer than fit: two lines of 18 in a
    // height of 50 start at 7.
    const double top = (height() - shown.size() * metrics.lineSpacing()) / 2;
    for (qsizetype i = 0; i < shown.size(); ++i)
        painter.drawText(QRectF(0, top + i * metrics.lineSpacing(), width(), metrics.lineSpacing()),
                         int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, shown[i]);
}

} // namespace tw
