#include "ui/Controls/PixelLayer.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tw {
namespace {
constexpr int kLargestSide = 16384; // device pixels; larger areas are painted directly
constexpr double kInchesPerMetre = 1.0 / 0.0254;
constexpr double kSamePlacement = 1e-6; // device pixels: rounding noise, not a move

bool samePlacement(const QTransform &a, const QTransform &b)
{
    const double differences[] = {a.m11() - b.m11(), a.m22() - b.m22(), a.dx() - b.dx(), a.dy() - b.dy()};
    return std::all_of(std::begin(differences), std::end(differences),
                       [](double d) { return std::abs(d) <= kSamePlacement; });
}
} // namespace

std::optional<QTransform> axisAlignedDeviceTransform(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0.0 || t.m22() <= 0.0)
        return std::nullopt;
    return t;
}

void drawAtDevicePixel(QPainter &painter, QPoint topLeft, const QImage &image)
{
    painter.save();
    // The device transform is the world transform followed by the device's own mapping
    // (pixel ratio, redirection); a world transform that undoes that mapping and then moves
    // to topLeft copies the image unscaled.
    const QTransform deviceMapping = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(QTransform::fromTranslate(topLeft.x(), topLeft.y()) * deviceMapping.inverted());
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

void PixelLayer::draw(QPainter &painter, const QRectF &area, const QString &key, const Paint &paint)
{
    const std::optional<QTransform> device = axisAlignedDeviceTransform(painter);
    const QRect pixels = device ? device->mapRect(area).toAlignedRect() : QRect();
    if (!device || pixels.isEmpty() || pixels.width() > kLargestSide || pixels.height() > kLargestSide ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    // Moving by whole device pixels keeps the picture; anything else paints it anew.
    const QTransform placement = *device * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    if (image_.size() != pixels.size() || key_ != key || !samePlacement(placement_, placement)) {
        const bool opaque = backdrop_ == Backdrop::opaque;
        image_ = QImage(pixels.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        // Fonts sized for the painter's device measure the same on the picture.
        if (const QPaintDevice *target = painter.device()) {
            image_.setDotsPerMeterX(int(std::lround(target->logicalDpiX() * kInchesPerMetre)));
            image_.setDotsPerMeterY(int(std::lround(target->logicalDpiY() * kInchesPerMetre)));
        }
        image_.fill(opaque ? Qt::black : Qt::transparent);
        QPainter p(&image_);
        p.setRenderHints(painter.renderHints());
        p.setFont(painter.font());
        p.setPen(painter.pen());
        p.setBrush(painter.brush());
        p.setTransform(placement);
        paint(p);
        p.end();
        key_ = key;
        placement_ = placement;
    }
    drawAtDevicePixel(painter, pixels.topLeft(), image_);
}

void PixelLayer::clear()
{
    image_ = QImage();
    key_.clear();
}

} // namespace tw
