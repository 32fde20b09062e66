#include "platform/ImageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
// Decoding runs here, apart from the pool that Qt's own painting uses.
QThreadPool &decodePool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}
} // namespace

QSize decodedImageSize(QSize natural, const ImageDecodeLimits &limits)
{
    if (natural.isEmpty())
        return natural;
    QSize size = natural;
    if (!limits.box.isEmpty() && (natural.width() > limits.box.width() || natural.height() > limits.box.height())) {
        const QSize filling = natural.scaled(limits.box, Qt::KeepAspectRatioByExpanding);
        if (filling.width() < natural.width())
            size = filling;
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (limits.maxPixels > 0 && pixels > limits.maxPixels) {
        const double factor = std::sqrt(double(limits.maxPixels) / double(pixels));
        size = QSize(std::max(1, int(std::floor(size.width() * factor))),
                     std::max(1, int(std::floor(size.height() * factor))));
    }
    return size;
}

std::optional<QImage> decodeImageNow(const QByteArray &bytes, const ImageDecodeLimits &limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(limits.allocationLimitMB);
    const QSize natural = reader.size();
    const QSize target = decodedImageSize(natural, limits);
    if (target.isValid() && target != natural)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A reader that could not tell the size beforehand decoded it whole: scale it now.
    const QSize fitted = decodedImageSize(image.size(), limits);
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QCoro::Task<std::optional<QImage>> decodeImage(QByteArray bytes, ImageDecodeLimits limits)
{
    // The worker gets its own reference to the bytes (shared, not copied); the future is a
    // named local, alive across the suspension.
    QFuture<std::optional<QImage>> decoded =
        QtConcurrent::run(&decodePool(), [bytes, limits] { return decodeImageNow(bytes, limits); });
    std::optional<QImage> image = co_await decoded;
    co_return image;
}

} // namespace tw
