// Cover decoding: the size a picture is decoded at for the area it fills (never enlarged,
// never over the pixel cap, whatever its shape), and a large PNG decoded on a worker thread
// straight to that size while the main thread goes on.
#include "tests/support/Await.h"
#include "tests/support/ImageBytes.h"

#include "platform/ImageDecoding.h"

#include <QBuffer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

TEST(ImageDecoding, SizeFillsTheBoxWithinThePixelCap)
{
    const struct {
        const char *name;
        QSize natural;
        QSize box;
        qint64 maxPixels;
        QSize expected;
    } cases[] = {
        {"smaller than the box keeps its size", {64, 48}, {80, 80}, 1 << 20, {64, 48}},
        {"larger fills the box, overflow on the long side", {120, 80}, {40, 40}, 1 << 20, {60, 40}},
        {"one side over the box still fills it", {100, 50}, {80, 80}, 1 << 20, {100, 50}},
        {"a square the size of a 4000-pixel cover", {4000, 4000}, {276, 276}, 1 << 20, {276, 276}},
        {"no box: only the cap", {4000, 4000}, {}, 1000000, {1000, 1000}},
        {"a sliver cannot dodge the cap by its shape", {100000, 10}, {100, 100}, 250000, {50000, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodedImageSize(c.natural, {c.box, c.maxPixels, 64}), c.expected);
    }
}

TEST(ImageDecoding, ALargePngIsDecodedOffTheMainThreadAtItsShownSize)
{
    const QByteArray png = pngBytes({4000, 4000});
    ASSERT_FALSE(png.isEmpty());

    QCoro::Task<std::optional<QImage>> task = decodeImage(png, {QSize(200, 200), 1 << 20, 64});
    // Decoding on the calling thread would have finished before the call returned.
    EXPECT_FALSE(task.isReady()) << "decoded on the main thread";
    const std::optional<QImage> image = await(std::move(task));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(200, 200));
    EXPECT_EQ(image->pixelColor(100, 100), QColor(Qt::darkCyan));

    EXPECT_EQ(await(decodeImage(QByteArray("not an image"), {})), std::nullopt);
    EXPECT_EQ(await(decodeImage(png, {QSize(), 0, 8})), std::nullopt)
        << "past the allocation limit: refused, not decoded";
}
