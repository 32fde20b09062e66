#pragma once
// The album-art tint of the front-panel display: the default amber, the accent colour read
// from a cover picture, and the mix of the two.

#include <QColor>
#include <QImage>

#include <optional>

namespace tw {

// Side of the bitmap a cover is reduced to before its accent is read, and the share of the
// default tint in the display's tint.
inline constexpr int kArtworkSampleSide = 12;
inline constexpr double kDefaultTintShare = 0.45;

// sRGB (1.0, 0.66, 0.27), opaque.
QColor defaultDisplayTint();

// The brightest saturated colour of the image reduced to n x n pixels, lifted to a display
// brightness; none when the image has no bright, saturated pixel (or is empty).
std::optional<QColor> artworkAccentColor(const QImage &image, int n);

// Component-wise sRGB mix: first x (1 - t) + second x t, opaque. t is not limited.
QColor mixColors(const QColor &first, const QColor &second, double t);

// The display tint for a cover: the accent mixed with the default, or the default.
QColor displayTintFor(const std::optional<QImage> &image);

} // namespace tw
