/*
 * Derives the display's tint from a cover. The picture is shrunk to a small bitmap, the pixel with
 * the highest product of brightness and saturation gives the accent, and the accent is limited and
 * blended with the default. A cover without a usable pixel falls back to the default alone.
 */
#include "store/AlbumArtTint.h"

#include <QPainter>

#include <algorithm>

namespace tw {
namespace {

constexpr double kMinCandidateBrightness = 0.25;
constexpr double kMinAccentScore = 0.12;
constexpr double kMaxAccentSaturation = 0.85;
constexpr double kMinAccentBrightness = 0.9;

} // namespace

QColor defaultDisplayTint()
{
    return QColor::fromRgbF(1.0f, 0.66f, 0.27f, 1.0f);
}

std::optional<QColor> artworkAccentColor(const QImage &image, int n)
{
    if (image.isNull() || n <= 0)
        return std::nullopt;
    QImage bitmap(n, n, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        // The painter's own scope ends the painting before the pixels are read. The picture is
        // stretched to the square whatever its aspect ratio.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, n, n), image);
    }

    bool found = false;
    float bestScore = 0, bestHue = 0, bestSaturation = 0, bestBrightness = 0;
    for (int y = 0; y < n; ++y) {
        const uchar *row = bitmap.constScanLine(y);
        for (int x = 0; x < n; ++x) {
            // The format stores four bytes per pixel in the order red, green, blue, alpha.
            // Premultiplied bytes make transparent areas dark, so they tend to fail the brightness
            // test.
            const uchar *px = row + 4 * x;
            // The stored (premultiplied) bytes, read as an opaque colour.
            const QColor colour = QColor::fromRgb(px[0], px[1], px[2]);
            float hue = 0, saturation = 0, brightness = 0;
            colour.getHsvF(&hue, &saturation, &brightness);
            if (!(brightness > kMinCandidateBrightness))
                continue;
            // A pixel (200, 50, 50) has brightness 0.78 and saturation 0.75, so it scores 0.59; a
            // grey scores 0. On a tie the earlier pixel stays.
            const float score = brightness * saturation;
            if (!found || score > bestScore) {
                found = true;
                bestScore = score;
                bestHue = hue < 0 ? 0 : hue; // Qt reports -1 for the hue of a grey
                bestSaturation = saturation;
                bestBrightness = brightness;
            }
        }
    }
    if (!found || !(bestScore > kMinAccentScore))
        return std::nullopt;
    // The example pixel keeps its saturation of 0.75, below the cap, and its brightness rises from
    // 0.78 to 0.9.
    return QColor::fromHsvF(bestHue, std::min<float>(bestSaturation, kMaxAccentSaturation),
                            std::max<float>(bestBrightness, kMinAccentBrightness), 1.0f);
}

QColor mixColors(const QColor &first, const QColor &second, double t)
{
    const QColor a = first.toRgb();
    const QColor b = second.toRgb();
    const auto mix = [t](float x, float y) { return float(double(x) * (1 - t) + double(y) * t); };
    // Components outside [0, 1] (t outside [0, 1]) give an extended-range colour.
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), 1.0f);
}

QColor displayTintFor(const std::optional<QImage> &image)
{
    if (!image)
        return defaultDisplayTint();
    // With a share of 0.45, an accent red of 0.9 and the default red of 1.0 give 0.9 x 0.55 + 1.0
    // x 0.45 = 0.945.
    if (const auto accent = artworkAccentColor(*image, kArtworkSampleSide))
        return mixColors(*accent, defaultDisplayTint(), kDefaultTintShare);
    return defaultDisplayTint();
}

} // namespace tw
