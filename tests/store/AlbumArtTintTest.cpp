/*
 * Checks how an accent colour is picked from cover images, how the display tint falls back to its
 * default, and how two colours are mixed. Covers are painted in memory, so the expected hue,
 * saturation and brightness follow from the pixels a test sets. A missing accent is an empty
 * optional, which the tests check before they read a colour.
 */
#include "store/AlbumArtTint.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

QImage filled(QColor colour, int side = 40)
{
    // RGBA8888 keeps 8 bits per channel, so a colour comes back rounded to steps of 1/255, and the
    // checks on it need a tolerance.
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

} // namespace

TEST(AlbumArtTint, GreyCoversGiveNoAccent)
{
    for (QColor c : {QColor(Qt::black), QColor(Qt::gray), QColor(Qt::white)}) {
        EXPECT_FALSE(artworkAccentColor(filled(c), 12).has_value());
        EXPECT_EQ(displayTintFor(filled(c)), defaultDisplayTint());
    }
    EXPECT_FALSE(artworkAccentColor(QImage(), 12).has_value());
    EXPECT_EQ(displayTintFor(std::nullopt), defaultDisplayTint());
}

TEST(AlbumArtTint, AccentThresholdsAndLimits)
{
    // 8-bit pixels: 63/255 lies under brightness 0.25 and is no candidate; 67/255 (0.26) at
    // saturation 0.5 scores 0.13 and gives an accent lifted to brightness 0.9.
    QColor dim = QColor::fromHsv(180, 255, 63);
    EXPECT_FALSE(artworkAccentColor(filled(dim), 12).has_value());
    const auto accent = artworkAccentColor(filled(QColor::fromHsv(120, 128, 67)), 12);
    ASSERT_TRUE(accent.has_value());
    EXPECT_NEAR(accent->hsvSaturationF(), 128 / 255.0, 0.01);
    EXPECT_NEAR(accent->valueF(), 0.9, 0.001);

    const auto red = artworkAccentColor(filled(Qt::red), 12);
    ASSERT_TRUE(red.has_value());
    // Pure red has saturation 1.0 and comes back at 0.85, so strong colours are held down, while
    // the 128/255 (about 0.50) above passes unchanged.
    EXPECT_NEAR(red->hsvHueF(), 0.0, 1e-4);
    EXPECT_NEAR(red->hsvSaturationF(), 0.85, 0.001);
    EXPECT_NEAR(red->valueF(), 1.0, 1e-4);
}

TEST(AlbumArtTint, EqualScoresKeepTheFirstPixelInMemoryOrder)
{
    QImage image(12, 12, QImage::Format_RGBA8888);
    image.fill(Qt::black);
    image.setPixelColor(0, 0, QColor(0, 0, 255)); // top-left: blue
    image.setPixelColor(11, 11, QColor(0, 255, 0)); // bottom-right: green, same score
    const auto accent = artworkAccentColor(image, 12);
    ASSERT_TRUE(accent.has_value());
    EXPECT_NEAR(accent->hsvHueF(), 240.0 / 360.0, 0.01);
}

TEST(AlbumArtTint, MixColorsIsComponentWiseAndOpaque)
{
    const QColor a = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.3f);
    const QColor b = QColor::fromRgbF(1.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_NEAR(mixColors(a, b, 0).redF(), 0.2, 1e-4);
    // The alpha of 0.3 in the first colour is dropped even at weight 0, where the other channels
    // are taken from it.
    EXPECT_EQ(mixColors(a, b, 0).alphaF(), 1.0f);
    EXPECT_NEAR(mixColors(a, b, 1).greenF(), 0.0, 1e-4);
    // The weight belongs to the second colour: red is 0.2 * 0.55 + 1.0 * 0.45 = 0.56.
    const QColor m = mixColors(a, b, 0.45);
    EXPECT_NEAR(m.redF(), 0.2 * 0.55 + 1.0 * 0.45, 1e-4);
    EXPECT_NEAR(m.blueF(), 0.6 * 0.55 + 0.5 * 0.45, 1e-4);
}
