#include "ui/Controls/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
const QString kMark = QStringLiteral("\u2026");
// In the mark font the mark is three full stops, a thin space either side.
const QString kThinSpace = QStringLiteral("\u2009");
constexpr int kDots = 3;
// The least clear room between two of its dots, in pixels: closer, small dots blur into one
// line under antialiasing.
constexpr qreal kLeastDotGap = 2.0;

// How far apart the dots of the mark font stand.
qreal dotAdvance(const QFontMetricsF &metrics)
{
    return std::max(metrics.horizontalAdvance(QLatin1Char('.')),
                    metrics.tightBoundingRect(QStringLiteral(".")).width() + kLeastDotGap);
}
} // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    mode_ = mode;
    update();
}

void ElidedLabel::setMarkFont(const QFont &font)
{
    markFont_ = font;
    updateGeometry();
    update();
}

int ElidedLabel::markWidth() const
{
    if (!markFont_)
        return fontMetrics().horizontalAdvance(kMark);
    const QFontMetricsF metrics(*markFont_, this);
    return int(std::ceil(2 * metrics.horizontalAdvance(kThinSpace) + kDots * dotAdvance(metrics)));
}

ElidedLabel::Cut ElidedLabel::cut(int width) const
{
    const QString whole = text();
    const QFontMetrics metrics = fontMetrics();
    const int room = width - markWidth();
    // The most characters that fit, shared between the ends as the mode asks; a pair of
    // surrogates is never split.
    for (qsizetype kept = whole.size(); kept > 0; --kept) {
        const qsizetype headSize = mode_ == Qt::ElideMiddle ? (kept + 1) / 2 : mode_ == Qt::ElideLeft ? 0 : kept;
        const qsizetype tailStart = whole.size() - (kept - headSize);
        if ((headSize > 0 && whole.at(headSize - 1).isHighSurrogate())
            || (tailStart < whole.size() && whole.at(tailStart).isLowSurrogate()))
            continue;
        Cut c{whole.left(headSize), whole.mid(tailStart)};
        if (metrics.horizontalAdvance(c.head) + metrics.horizontalAdvance(c.tail) <= room)
            return c;
    }
    return {};
}

QString ElidedLabel::shownText(int width) const
{
    if (!markFont_)
        return fontMetrics().elidedText(text(), mode_, width);
    if (fontMetrics().horizontalAdvance(text()) <= width)
        return text();
    const Cut c = cut(width);
    return c.head + kMark + c.tail;
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {markWidth() + m.left() + m.right(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect();
    // Whole text: the label's own painting, selection included.
    if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (!markFont_) {
        style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                              shownText(room.width()), foregroundRole());
        return;
    }
    // Head, mark and tail on the label's baseline, left to right (a token's order).
    const Cut c = cut(room.width());
    const QFontMetrics metrics = fontMetrics();
    const int baseline = room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent();
    const int markLeft = room.left() + metrics.horizontalAdvance(c.head);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(QPoint(room.left(), baseline), c.head);
    painter.setFont(*markFont_);
    const QFontMetricsF markMetrics(*markFont_, this);
    for (int i = 0; i < kDots; ++i)
        painter.drawText(QPointF(markLeft + markMetrics.horizontalAdvance(kThinSpace) + i * dotAdvance(markMetrics),
                                 baseline),
                         QStringLiteral("."));
    painter.setFont(font());
    painter.drawText(QPoint(markLeft + markWidth(), baseline), c.tail);
}

} // namespace tw
