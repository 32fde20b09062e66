/*
 * Paints a vertical grey gradient with faint pseudo-random lines over it and keeps the picture in
 * a pixel layer. paintEvent gives the layer a key built from the widget's size and a callback to
 * paintBrushedMetal, which gets its lines from brushedMetalHairlines. A subclass can name a
 * rectangle hidden by a child, and then only the bands around it are drawn.
 */
#include "ui/Controls/BrushedMetalBackground.h"

#include "ui/Controls/PanelColors.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tw {
namespace {
constexpr double kLinesPerPoint = 2.2;
constexpr std::uint64_t kDrawModulus = 1'000'000;
constexpr double kLineWidth = 0.6;
constexpr double kBaseAlpha = 0.012;
constexpr double kAlphaRange = 0.035;
} // namespace

double HairlineRandom::next()
{
    // The state must never be zero, since shifts and xors would keep it there. The seed is not
    // zero and each step can be undone, so zero is never reached.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return double(state_ % kDrawModulus) / double(kDrawModulus);
}

std::vector<Hairline> brushedMetalHairlines(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    std::vector<Hairline> lines;
    // Rejects heights that cannot be turned into a line count; converting infinity or a negative
    // number to size_t is undefined.
    if (!std::isfinite(h) || h <= 0.0 || !std::isfinite(w))
        return lines;
    const auto count = static_cast<std::size_t>(kLinesPerPoint * h); // truncation
    lines.reserve(count);
    HairlineRandom random;
    for (std::size_t i = 0; i < count; ++i) {
        // Five draws per line in a fixed order: adding, dropping or swapping one changes the whole
        // pattern.
        const double r1 = random.next();
        const double r2 = random.next();
        const double r3 = random.next();
        const double r4 = random.next();
        const double r5 = random.next();
        const double y = r1 * h;
        // For w = 1000 and both draws 0.5, the line starts at 100, is 750 long and ends at 850.
        // Starts can be as low as -200, and paintBrushedMetal clips what sticks out.
        const double startX = r2 * w * 0.6 - 0.2 * w;
        const double length = (0.3 + 0.9 * r3) * w;
        const double a = r5 * kAlphaRange + kBaseAlpha;
        const QColor colour = r4 > 0.5 ? QColor::fromRgbF(1, 1, 1, float(a))
                                       : QColor::fromRgbF(0, 0, 0, float(2 * a));
        lines.push_back({QLineF(startX, y, startX + length, y), colour});
    }
    return lines;
}

void paintBrushedMetal(QPainter &painter, QSizeF size)
{
    painter.save();
    const QRectF canvas(QPointF(0, 0), size);
    painter.setClipRect(canvas);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, size.height()));
    gradient.setColorAt(0.0, whiteLevel(0.105));
    gradient.setColorAt(0.5, whiteLevel(0.07));
    gradient.setColorAt(1.0, whiteLevel(0.085));
    painter.fillRect(canvas, gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Hairline &hairline : brushedMetalHairlines(size)) {
        painter.setPen(QPen(hairline.colour, kLineWidth));
        painter.drawLine(hairline.line);
    }
    painter.restore();
}

BrushedMetalBackground::BrushedMetalBackground(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the widget before painting, so paintEvent must fill every pixel that no
    // child covers.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BrushedMetalBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QString key = QStringLiteral("%1x%2").arg(width()).arg(height());
    const auto drawMetal = [&] {
        metal_.draw(painter, QRectF(rect()), key, [this](QPainter &p) { paintBrushedMetal(p, QSizeF(size())); });
    };
    const QRect cover = opaqueCover().intersected(rect());
    if (cover.isEmpty()) {
        drawMetal();
        return;
    }
    // Only the bands around the cover, each one rectangle, so each is still a plain copy.
    const QRect all = rect();
    // Top and bottom take the full width, the sides only the cover's height, so no band overlaps
    // another. QRect's right() and bottom() are the last pixels inside, hence the steps of one.
    const QRect bands[] = {
        QRect(QPoint(all.left(), all.top()), QPoint(all.right(), cover.top() - 1)),
        QRect(QPoint(all.left(), cover.bottom() + 1), QPoint(all.right(), all.bottom())),
        QRect(QPoint(all.left(), cover.top()), QPoint(cover.left() - 1, cover.bottom())),
        QRect(QPoint(cover.right() + 1, cover.top()), QPoint(all.right(), cover.bottom())),
    };
    for (const QRect &band : bands) {
        // A cover that touches an edge leaves an empty band there.
        if (band.isEmpty() || !event->region().intersects(band))
            continue;
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        drawMetal();
        painter.restore();
    }
}

} // namespace tw
