#pragma once
// Pictures kept at the screen's own pixels. A part of a paint that stays the same from one
// paint to the next (a body with its shadow and gradients, glass, brushed metal) is painted
// once into such a picture and then copied pixel for pixel, never resampled, which costs a
// fraction of painting it again.
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <optional>

class QPainter;

namespace tw {

// The painter's mapping to device pixels, when it only scales (by positive factors) and
// moves; nothing when it turns, shears or mirrors.
std::optional<QTransform> axisAlignedDeviceTransform(const QPainter &painter);

// Copies image onto painter's device with its top-left corner at the device pixel topLeft,
// one image pixel to one device pixel, at the painter's opacity and within its clip.
void drawAtDevicePixel(QPainter &painter, QPoint topLeft, const QImage &image);

// A number as it goes into a kept picture's key: to a millionth, written as a whole number
// (formatting a fraction costs more than the copy the key saves, on every paint).
QString keyNumber(double value);

class PixelLayer {
public:
    using Paint = std::function<void(QPainter &)>;
    // A clear picture keeps what paint leaves uncovered see-through; an opaque one starts
    // black and is for paints that cover their whole area, so text on it is drawn as it is
    // on the window itself.
    enum class Backdrop { clear, opaque };

    explicit PixelLayer(Backdrop backdrop = Backdrop::clear) : backdrop_(backdrop) {}

    // Draws what paint draws inside area (painter coordinates), from the kept picture while
    // key, the painter's scale and its placement within one device pixel are those it was
    // painted with; otherwise paints the picture anew first. paint must draw nothing that key
    // does not name. The picture is painted at full opacity and drawn at the painter's
    // opacity, as one piece, moved by shift device pixels (a picture that slides along, as a
    // scrolling line, is painted once). A painter that turns or shears is painted on directly,
    // unmoved; an area too large for a picture is painted directly, moved.
    void draw(QPainter &painter, const QRectF &area, const QString &key, const Paint &paint, QPoint shift = {});
    // Forgets the picture, so the next draw paints it anew.
    void clear();

private:
    Backdrop backdrop_;
    QImage image_;
    QString key_;
    QTransform placement_; // device transform painted with, less the picture's corner
};

// As PixelLayer::draw, for a part that stays the same but has no owner to keep its picture (a
// divider, a button's disc): the pictures are kept in one cache shared by every caller, under
// key, the area's size in device pixels and the painter's placement within one pixel. Parts
// with the same key and placement share one picture wherever they stand.
void drawKept(QPainter &painter, const QRectF &area, const QString &key, const PixelLayer::Paint &paint);

// As drawKept, but the painter's opacity goes into the picture, shape by shape, as painting
// directly would apply it (a glow under its shape keeps its look), and the picture is copied
// whole; the opacity is part of the key.
void drawKeptAtOpacity(QPainter &painter, const QRectF &area, const QString &key, const PixelLayer::Paint &paint);

// A symbol's pixmap (the symbol name, drawn in colour) scaled into icon, kept under one key for
// every control that shows symbols.
void drawKeptSymbol(QPainter &painter, const QRectF &icon, const QString &name, const QColor &colour,
                    const QPixmap &symbol);

} // namespace tw
