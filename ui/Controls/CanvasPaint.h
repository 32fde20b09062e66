#pragma once
// Drawing helpers of the faceplate canvas: fonts sized in canvas points with letter tracking,
// text that shrinks to fit, and soft glows (blurred copies of a text or shape) that are
// rendered once per look and size and then reused.
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;

namespace tw {

struct TextStyle {
    double size = 13.0;          // canvas points
    QFont::Weight weight = QFont::Normal;
    double tracking = 0.0;       // extra letter spacing, canvas points
    bool monospaced = false;     // the system's fixed-pitch font
};

// The system font (or fixed-pitch font) of the style, sized so that it measures `size`
// canvas points when painted on device through an unscaled painter.
QFont canvasFont(const TextStyle &style, const QPaintDevice *device);
// The font made smaller, down to minScale of its size, until text fits into width.
QFont fittedFont(const QFont &font, const QString &text, double width, double minScale);
// Natural width of text in font, canvas points.
double textWidth(const QFont &font, const QString &text);
double lineHeight(const QFont &font);
// One line of text as it fits into width: whole, else its leading whole words that fit followed
// by "…", else (a first word too long) cut at a letter with "…".
QString elidedAtWord(const QString &text, const QFont &font, double width);
// text wrapped into at most maxLines lines of width; the last line shown ends in "…" when
// the text goes on.
QStringList elidedLines(const QString &text, const QFont &font, double width, int maxLines);

// A soft glow of the text, as a shadow of that radius without offset (nothing for a clear
// colour or a radius of 0), then the text itself.
void drawGlowingText(QPainter &painter, const QRectF &rect, int flags, const QString &text,
                     const QFont &font, const QColor &colour, const QColor &glow, double glowRadius);
// One line of text painted again and again (a readout): measured once, and shaped and laid
// out at its first paint for the painter's font and resolution. Drawn from a rectangle's top-left
// corner it paints what drawText(rect, Qt::AlignLeft | Qt::AlignTop, text) paints, pixel for
// pixel, without shaping the text anew.
class KeptLine {
public:
    KeptLine() = default;
    KeptLine(const QString &text, const QFont &font);

    const QString &text() const { return text_; }
    const QFont &font() const { return font_; }
    // Natural width, canvas points.
    double width() const { return width_; }
    // The name of its glow, as drawGlowingText names the same text's.
    const QString &glowKey() const { return glowKey_; }
    // Draws the line in the painter's pen with its top-left corner at topLeft.
    void draw(QPainter &painter, QPointF topLeft) const;

private:
    QString text_;
    QFont font_;
    double width_ = 0.0;
    QString glowKey_;
    // Laid out for the painter's font and resolution of the last draw; copies share it.
    struct Layout;
    std::shared_ptr<Layout> layout_;
};
// As drawGlowingText from rect's top-left corner, for a kept line.
void drawGlowingText(QPainter &painter, const QRectF &rect, const KeptLine &line, const QColor &colour,
                     const QColor &glow, double glowRadius);
// A soft glow of whatever paint draws (in white) inside rect; key names that drawing.
void drawGlow(QPainter &painter, const QString &key, const QRectF &rect, const QColor &colour,
              double radius, const std::function<void(QPainter &)> &paint, QPointF offset = {});
// A soft shadow of the filled shape, moved by offset.
void drawShapeGlow(QPainter &painter, const QPainterPath &shape, const QColor &colour, double radius,
                   QPointF offset = {});

// A faceplate section title ("Volume" reads VOLUME): 13 points, medium, tracking 1.6,
// panelLabel at opacity 0.85, drawn from the top-left corner of rect with the given alignment.
void drawSectionTitle(QPainter &painter, const QRectF &rect, const QString &word,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
inline constexpr double kSectionTitleHeight = 16.0;

// Blurs an 8-bit coverage picture (QImage::Format_Alpha8) in place with three box passes each
// way of the given width in pixels (a close stand-in for a Gaussian blur of that radius).
void boxBlur(QImage &alpha, int width);

} // namespace tw
