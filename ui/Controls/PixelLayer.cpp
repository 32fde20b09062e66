#include "ui/Controls/PixelLayer.h"

#include <QCache>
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

QString keyNumber(double value)
{
    return QString::number(std::llround(value * 1e6));
}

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
    // One pixel to one pixel needs no smoothing; with the hint on, Qt's raster engine leaves
    // its plain copy and blends line by line, splitting a tall picture over its thread pool.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

namespace {
// Where area lands on painter's device, in whole device pixels, and the device transform less
// that rectangle's corner; nothing when the painter must be painted on directly.
struct Placement {
    QRect pixels;
    QTransform transform;
};

std::optional<Placement> placementFor(const QPainter &painter, const QRectF &area)
{
    const std::optional<QTransform> device = axisAlignedDeviceTransform(painter);
    if (!device || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QRect pixels = device->mapRect(area).toAlignedRect();
    if (pixels.isEmpty() || pixels.width() > kLargestSide || pixels.height() > kLargestSide)
        return std::nullopt;
    return Placement{pixels, *device * QTransform::fromTranslate(-pixels.left(), -pixels.top())};
}

void paintDirectly(QPainter &painter, const PixelLayer::Paint &paint)
{
    painter.save();
    paint(painter);
    painter.restore();
}

QImage paintPicture(const QPainter &painter, const Placement &placement, bool opaque, const PixelLayer::Paint &paint)
{
    QImage image(placement.pixels.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Fonts sized for the painter's device measure the same on the picture.
    if (const QPaintDevice *target = painter.device()) {
        image.setDotsPerMeterX(int(std::lround(target->logicalDpiX() * kInchesPerMetre)));
        image.setDotsPerMeterY(int(std::lround(target->logicalDpiY() * kInchesPerMetre)));
    }
    image.fill(opaque ? Qt::black : Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(painter.renderHints());
    p.setFont(painter.font());
    p.setPen(painter.pen());
    p.setBrush(painter.brush());
    p.setTransform(placement.transform);
    paint(p);
    p.end();
    return image;
}

constexpr qsizetype kKeptPixels = 4 * 1024 * 1024; // the shared cache's bound, in pixels (16 MB)

QCache<QString, QImage> &keptPictures()
{
    static QCache<QString, QImage> cache(kKeptPixels);
    return cache;
}
} // namespace

void PixelLayer::draw(QPainter &painter, const QRectF &area, const QString &key, const Paint &paint, QPoint shift)
{
    const std::optional<Placement> placement = placementFor(painter, area);
    if (!placement) {
        const std::optional<QTransform> device = axisAlignedDeviceTransform(painter);
        painter.save();
        if (device && !shift.isNull())
            painter.translate(shift.x() / device->m11(), shift.y() / device->m22());
        paint(painter);
        painter.restore();
        return;
    }
    // Moving by whole device pixels keeps the picture; anything else paints it anew.
    if (image_.size() != placement->pixels.size() || key_ != key || !samePlacement(placement_, placement->transform)) {
        image_ = paintPicture(painter, *placement, backdrop_ == Backdrop::opaque, paint);
        key_ = key;
        placement_ = placement->transform;
    }
    drawAtDevicePixel(painter, placement->pixels.topLeft() + shift, image_);
}

void drawKept(QPainter &painter, const QRectF &area, const QString &key, const PixelLayer::Paint &paint)
{
    const std::optional<Placement> placement = placementFor(painter, area);
    if (!placement) {
        paintDirectly(painter, paint);
        return;
    }
    const QTransform &t = placement->transform;
    const QString cacheKey = key + QLatin1Char('|') + QString::number(placement->pixels.width()) + QLatin1Char('x') +
                             QString::number(placement->pixels.height()) + QLatin1Char('|') + keyNumber(t.m11()) +
                             QLatin1Char(',') + keyNumber(t.m22()) + QLatin1Char(',') + keyNumber(t.dx()) +
                             QLatin1Char(',') + keyNumber(t.dy());
    QImage *image = keptPictures().object(cacheKey);
    if (!image) {
        image = new QImage(paintPicture(painter, *placement, false, paint));
        const qsizetype cost = std::max<qsizetype>(1, qsizetype(image->width()) * image->height());
        if (!keptPictures().insert(cacheKey, image, cost)) {
            // Larger than the whole cache: drawn this once without being kept.
            paintDirectly(painter, paint);
            return;
        }
    }
    drawAtDevicePixel(painter, placement->pixels.topLeft(), *image);
}

void drawKeptAtOpacity(QPainter &painter, const QRectF &area, const QString &key, const PixelLayer::Paint &paint)
{
    const double opacity = painter.opacity();
    painter.setOpacity(1.0);
    drawKept(painter, area, key + QStringLiteral("|opacity ") + keyNumber(opacity), [&](QPainter &p) {
        p.setOpacity(opacity);
        paint(p);
    });
    painter.setOpacity(opacity);
}

void drawKeptSymbol(QPainter &painter, const QRectF &icon, const QString &name, const QColor &colour,
                    const QPixmap &symbol)
{
    drawKept(painter, icon, QStringLiteral("symbol|%1|%2|%3").arg(name).arg(colour.rgba(), 0, 16).arg(symbol.width()),
             [&](QPainter &p) { p.drawPixmap(icon, symbol, QRectF(symbol.rect())); });
}

void PixelLayer::clear()
{
    image_ = QImage();
    key_.clear();
}

} // namespace tw
