/*
 * Draws text and shapes with blurred glows, and sizes, measures, shortens and shrinks canvas text.
 * Every glow goes through drawBlurred, which paints its coverage, blurs it with boxBlur, tints it
 * and keeps the image in one shared cache; sharp text is drawn over it afterwards. A key passed in
 * must name whatever changes the picture, apart from colour, radius, scale and area size, which
 * drawBlurred adds. A KeptLine also keeps its text layout between draws and rebuilds it when the
 * font or the device resolution changes.
 */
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
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tw {
namespace {
// Each image is inserted with cost 1, so this limits the number of images, not their bytes; beyond
// it QCache drops the least recently used.
constexpr int kGlowCacheImages = 400;

QCache<QString, QImage> &glowCache()
{
    static QCache<QString, QImage> cache(kGlowCacheImages);
    return cache;
}

// The painter's scale to device pixels (the canvas scale times the device pixel ratio).
double deviceScale(const QPainter &painter)
{
    // The root of the determinant's size is the mean scale of both axes, and rotation or mirroring
    // does not change it.
    const QTransform t = painter.deviceTransform();
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// sum / span for every sum a box of span pixels can hold, looked up instead of divided.
std::vector<uchar> spanQuotients(int span)
{
    // For a span of 3 the sums run from 0 to 765, so 766 entries; 765 gives 255 and 764 truncates
    // to 254.
    std::vector<uchar> quotients(static_cast<size_t>(255 * span + 1));
    for (size_t sum = 0; sum < quotients.size(); ++sum)
        quotients[sum] = uchar(sum / size_t(span));
    return quotients;
}

// One box pass along each row: a running sum over 2 * radius + 1 pixels, clear beyond the edges.
void boxRows(QImage &alpha, int radius, const std::vector<uchar> &quotients)
{
    const int w = alpha.width();
    std::vector<int> line(static_cast<size_t>(w));
    for (int y = 0; y < alpha.height(); ++y) {
        uchar *row = alpha.scanLine(y);
        // The row is overwritten from the left while the window still has to subtract its old
        // values, so the sums read from this copy.
        std::copy(row, row + w, line.begin());
        int sum = 0;
        for (int x = 0; x <= std::min(radius, w - 1); ++x)
            sum += line[size_t(x)];
        for (int x = 0; x < w; ++x) {
            // Store first, then slide the window to x + 1. With radius 1, the row 0 0 255 0
            // becomes 0 85 85 85.
            row[x] = quotients[size_t(sum)];
            if (x - radius >= 0)
                sum -= line[size_t(x - radius)];
            if (x + radius + 1 < w)
                sum += line[size_t(x + radius + 1)];
        }
    }
}

// The same down each column, walking the rows in order with a running sum per column, so the
// picture is read line by line rather than across its lines.
void boxColumns(QImage &alpha, int radius, const std::vector<uchar> &quotients)
{
    const int w = alpha.width();
    const int h = alpha.height();
    // Rows leaving the window have already been overwritten in alpha, so both adding and
    // subtracting must read the untouched copy.
    const QImage source = alpha.copy();
    std::vector<int> sums(static_cast<size_t>(w), 0);
    const auto add = [&](int y, int sign) {
        const uchar *row = source.constScanLine(y);
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += sign * row[x];
    };
    for (int y = 0; y <= std::min(radius, h - 1); ++y)
        add(y, 1);
    for (int y = 0; y < h; ++y) {
        uchar *row = alpha.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = quotients[size_t(sums[size_t(x)])];
        if (y - radius >= 0)
            add(y - radius, -1);
        if (y + radius + 1 < h)
            add(y + radius + 1, 1);
    }
}

// How a kept line stands in its rectangle.
constexpr int kKeptLineFlags = Qt::AlignLeft | Qt::AlignTop;

// The name of a text's glow.
QString textGlowKey(const QString &text, const QFont &font, int flags)
{
    // The flags belong in the key because alignment moves the text within its rectangle.
    return QStringLiteral("text|") + text + QLatin1Char('|') + font.key() + QLatin1Char('|') + QString::number(flags);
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
    // Room for the blur to spread. With radius 10 at scale 1 the box reaches 5 pixels, three
    // passes reach 15, and the margin is 20.
    const double margin = radius * 2.0;
    const QRectF area = rect.adjusted(-margin, -margin, margin, margin);
    // The position is left out, so the same text elsewhere reuses its image; the scale is in, so
    // another pixel ratio gets a new one.
    const QString fullKey = key + QLatin1Char('|') + QString::number(colour.rgba(), 16) + QLatin1Char('|') +
                            keyNumber(radius) + QLatin1Char('|') + keyNumber(scale) + QLatin1Char('|') +
                            keyNumber(area.width()) + QLatin1Char('x') + keyNumber(area.height());
    QImage *image = glowCache().object(fullKey);
    if (!image) {
        const QSize pixels(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
        // An oversized glow is skipped altogether; the text functions still draw their sharp text.
        if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192)
            return;
        // Only the coverage is blurred (one byte a pixel), then tinted.
        QImage coverage(pixels, QImage::Format_Alpha8);
        // A new QImage holds undefined bytes, and any left over would be blurred into the glow.
        coverage.fill(0);
        {
            QPainter p(&coverage);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            p.translate(-area.topLeft());
            paint(p);
        }
        boxBlur(coverage, std::max(1, int(std::lround(radius * scale))));
        auto made = std::make_unique<QImage>(coverage.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        {
            QPainter p(made.get());
            // SourceIn takes the fill's colour and multiplies its alpha by the coverage already
            // there: half coverage under a half-transparent colour ends near a quarter.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(made->rect(), colour);
        }
        image = made.get();
        const int cost = 1;
        // The cache owns the image from here on. The pointer stays good for the draw below because
        // cost 1 is within the limit and nothing is inserted in between.
        glowCache().insert(fullKey, made.release(), cost);
    }
    const QRectF target = area.translated(offset);
    const std::optional<QTransform> device = axisAlignedDeviceTransform(painter);
    if (device && device->m11() == device->m22()) {
        // Made at the device's scale: copied to the nearest whole pixel, not resampled.
        const QPointF corner = device->map(target.topLeft());
        drawAtDevicePixel(painter, QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))), *image);
    } else {
        // Without an axis-aligned transform of equal scales, the image is fitted into the target
        // rectangle by the painter.
        painter.drawImage(target, *image);
    }
}
} // namespace

void boxBlur(QImage &alpha, int width)
{
    // The box is always an odd number of pixels, at least 3: width 10 gives radius 5 and a span of
    // 11. Three box passes come close to a Gaussian blur.
    const int radius = std::max(1, width / 2);
    const std::vector<uchar> quotients = spanQuotients(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        boxRows(alpha, radius, quotients);
        boxColumns(alpha, radius, quotients);
    }
}

QFont canvasFont(const TextStyle &style, const QPaintDevice *device)
{
    QFont font = style.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                  : QGuiApplication::font();
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    // The style's size is in canvas pixels, so it is converted by the device's resolution: 13 at
    // 96 dpi becomes 9.75 points, which is 13 pixels again.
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

QString elidedAtWord(const QString &text, const QFont &font, double width)
{
    if (textWidth(font, text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    QString words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        // The finder also stops at the starts of words; only the ends give a head that holds whole
        // words.
        if (!finder.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem))
            continue;
        const QString head = text.left(at).trimmed();
        // Longer heads only get wider, so the last one that fitted stands. If "Living Room…" fits
        // but the full "Living Room Speakers" does not, the result is "Living Room…".
        if (textWidth(font, head + ellipsis) > width)
            break;
        words = head;
    }
    if (!words.isEmpty())
        return words + ellipsis;
    // Not even the first word fits with its ellipsis, so the cut falls between letters.
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

QStringList elidedLines(const QString &text, const QFont &font, double width, int maxLines)
{
    const QFontMetricsF metrics(font);
    if (maxLines <= 1)
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    // Wrap into the lines that fit; the last one takes the rest of the text, elided.
    QStringList shown;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2, the second line takes everything from its start to the end of the text,
        // not just its own wrapped part, so the ellipsis appears exactly when something is cut.
        if (shown.size() == maxLines - 1) {
            shown.append(metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        shown.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

QFont fittedFont(const QFont &font, const QString &text, double width, double minScale)
{
    const double natural = textWidth(font, text);
    if (natural <= width || natural <= 0)
        return font;
    // A text 200 wide in 150 gets 0.75. In 60 with minScale 0.5 it stops at 0.5 and is still about
    // 100 wide, so the caller must cope with text that does not fit.
    const double factor = std::max(minScale, width / natural);
    QFont smaller = font;
    // Needs a font sized in points, as canvasFont makes; one sized in pixels reports -1 here.
    smaller.setPointSizeF(font.pointSizeF() * factor);
    // Absolute spacing does not follow the point size, so it is shrunk by the same factor.
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        smaller.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * factor);
    return smaller;
}

void drawGlowingText(QPainter &painter, const QRectF &rect, int flags, const QString &text,
                     const QFont &font, const QColor &colour, const QColor &glow, double glowRadius)
{
    if (text.isEmpty())
        return;
    drawBlurred(painter, textGlowKey(text, font, flags), rect, glow, glowRadius, {}, [&](QPainter &p) {
        p.setFont(font);
        // Only alpha reaches the coverage image, so any opaque pen would do; the glow colour is
        // applied after the blur.
        p.setPen(Qt::white);
        p.drawText(rect, flags, text);
    });
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

// Filled by the first draw and reused later. KeptLine::draw is const but changes this through its
// pointer.
struct KeptLine::Layout {
    std::optional<QTextLayout> text;
    QFont font;
    int dpi = 0;
};

KeptLine::KeptLine(const QString &text, const QFont &font)
    : text_(text), font_(font), width_(QFontMetricsF(font).horizontalAdvance(text)),
      glowKey_(textGlowKey(text, font, kKeptLineFlags)), layout_(std::make_shared<Layout>())
{
}

void KeptLine::draw(QPainter &painter, QPointF topLeft) const
{
    if (!layout_)
        return;
    // Set before the comparison below, because painter.font() then returns the font as resolved
    // for this device. The painter keeps it after the call.
    painter.setFont(font_);
    // Laid out as drawText lays out one line: from the painter's own font for its device,
    // the line at the layout's origin.
    Layout &l = *layout_;
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!l.text || l.dpi != dpi || l.font != painter.font()) {
        l.font = painter.font();
        l.dpi = dpi;
        l.text.emplace(text_, l.font, painter.device());
        l.text->setCacheEnabled(true);
        QTextOption option;
        // Keeps the text on one line even if the device's metrics make it slightly wider than
        // width_, which was measured without a device.
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        l.text->setTextOption(option);
        l.text->beginLayout();
        QTextLine line = l.text->createLine();
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, 0));
        l.text->endLayout();
    }
    if (l.text->lineCount() > 0)
        l.text->lineAt(0).draw(&painter, topLeft);
}

void drawGlowingText(QPainter &painter, const QRectF &rect, const KeptLine &line, const QColor &colour,
                     const QColor &glow, double glowRadius)
{
    if (line.text().isEmpty())
        return;
    drawBlurred(painter, line.glowKey(), rect, glow, glowRadius, {}, [&](QPainter &p) {
        p.setFont(line.font());
        p.setPen(Qt::white);
        p.drawText(rect, kKeptLineFlags, line.text());
    });
    painter.setPen(colour);
    line.draw(painter, rect.topLeft());
}

// On a cache hit paint is not called, so the caller must change the key whenever paint would draw
// something else; otherwise the old picture is shown.
void drawGlow(QPainter &painter, const QString &key, const QRectF &rect, const QColor &colour, double radius,
              const std::function<void(QPainter &)> &paint, QPointF offset)
{
    drawBlurred(painter, key, rect, colour, radius, offset, paint);
}

void drawSectionTitle(QPainter &painter, const QRectF &rect, const QString &word, Qt::Alignment alignment)
{
    // The caller gets its own font and pen back afterwards.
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
        // The points are absolute, so a shape built at another position gets its own image, while
        // one moved by the painter's translation reuses it.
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
