#include "ui/Controls/CanvasPaint.h"

#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PixelLayer.h"

#include <QCache>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {
namespace {
constexpr int kGlowCacheImages = 400;

QCache<QString, QImage> &glowCache()
{
    static QCache<QString, QImage> cache(kGlowCacheImages);
    return cache;
}

// The painter's scale to device pixels (the canvas scale times the device pixel ratio).
double deviceScale(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// One horizontal or vertical box pass over the premultiplied pixels.
void boxPass(QImage &image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<QRgb> line(static_cast<size_t>(length));
    const int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = pixel(i);
        int a = 0, r = 0, g = 0, b = 0;
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[size_t(i)];
            a += sign * qAlpha(p);
            r += sign * qRed(p);
            g += sign * qGreen(p);
            b += sign * qBlue(p);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(r / span, g / span, b / span, a / span);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

// Draws a cached blurred, tinted copy of what paint draws into rect (canvas points).
template <typename Paint>
void drawBlurred(QPainter &painter, const QString &key, const QRectF &rect, const QColor &colour,
                 double radius, QPointF offset, Paint paint)
{
    if (colour.alpha() == 0 || radius <= 0)
        return;
    const double scale = deviceScale(painter);
    if (scale <= 0)
        return;
    const double margin = radius * 2.0;
    const QRectF area = rect.adjusted(-margin, -margin, margin, margin);
    const QString fullKey = key + QStringLiteral("|%1|%2|%3|%4x%5")
                                      .arg(colour.rgba(), 0, 16)
                                      .arg(radius)
                                      .arg(scale)
                                      .arg(area.width())
                                      .arg(area.height());
    QImage *image = glowCache().object(fullKey);
    if (!image) {
        const QSize pixels(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
        if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192)
            return;
        auto made = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        {
            QPainter p(made.get());
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            p.translate(-area.topLeft());
            paint(p);
        }
        boxBlur(*made, std::max(1, int(std::lround(radius * scale))));
        {
            QPainter p(made.get());
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(made->rect(), colour);
        }
        image = made.get();
        const int cost = 1;
        glowCache().insert(fullKey, made.release(), cost);
    }
    const QRectF target = area.translated(offset);
    const std::optional<QTransform> device = axisAlignedDeviceTransform(painter);
    if (device && device->m11() == device->m22()) {
        // Made at the device's scale: copied to the nearest whole pixel, not resampled.
        const QPointF corner = device->map(target.topLeft());
        drawAtDevicePixel(painter, QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))), *image);
    } else {
        painter.drawImage(target, *image);
    }
}
} // namespace

void boxBlur(QImage &image, int width)
{
    const int radius = std::max(1, width / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, radius, true);
        boxPass(image, radius, false);
    }
}

QFont canvasFont(const TextStyle &style, const QPaintDevice *device)
{
    QFont font = style.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                  : QGuiApplication::font();
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    font.setPointSizeF(style.size * 72.0 / dpi);
    font.setWeight(style.weight);
    if (style.tracking != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

QFont fittedFont(const QFont &font, const QString &text, double width, double minScale)
{
    const double natural = textWidth(font, text);
    if (natural <= width || natural <= 0)
        return font;
    const double factor = std::max(minScale, width / natural);
    QFont smaller = font;
    smaller.setPointSizeF(font.pointSizeF() * factor);
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        smaller.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * factor);
    return smaller;
}

void drawGlowingText(QPainter &painter, const QRectF &rect, int flags, const QString &text,
                     const QFont &font, const QColor &colour, const QColor &glow, double glowRadius)
{
    if (text.isEmpty())
        return;
    const QString key = QStringLiteral("text|") + text + QLatin1Char('|') + font.key() +
                        QLatin1Char('|') + QString::number(flags);
    drawBlurred(painter, key, rect, glow, glowRadius, {}, [&](QPainter &p) {
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect, flags, text);
    });
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

void drawGlow(QPainter &painter, const QString &key, const QRectF &rect, const QColor &colour, double radius,
              const std::function<void(QPainter &)> &paint, QPointF offset)
{
    drawBlurred(painter, key, rect, colour, radius, offset, paint);
}

void drawSectionTitle(QPainter &painter, const QRectF &rect, const QString &word, Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(canvasFont({13.0, QFont::Medium, 1.6}, painter.device()));
    QColor colour = panelLabel();
    colour.setAlphaF(0.85f);
    painter.setPen(colour);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, word.toUpper());
    painter.restore();
}

void drawShapeGlow(QPainter &painter, const QPainterPath &shape, const QColor &colour, double radius,
                   QPointF offset)
{
    // The shape's identity: every element's kind and point.
    size_t hash = 0;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        hash = qHashMulti(hash, int(e.type), e.x, e.y);
    }
    const QRectF bounds = shape.boundingRect();
    const QString key = QStringLiteral("shape|%1|%2").arg(hash).arg(shape.elementCount());
    drawBlurred(painter, key, bounds, colour, radius, offset, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(shape);
    });
}

} // namespace tw
