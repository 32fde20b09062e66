#pragma once
// Turns image bytes from outside (cover art) into a picture no larger than it is shown at:
// the reader decodes straight to the smaller size, on a worker thread, so a large image
// neither holds the main thread nor takes its full size in memory.
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <QCoroTask>

#include <optional>

namespace tw {

struct ImageDecodeLimits {
    // The area the picture fills (keeping its aspect ratio, the overflow cut off), in pixels;
    // a smaller image keeps its own size. An empty box keeps every image's size.
    QSize box;
    // At most this many pixels, whatever the box and the image's shape (0: no cap).
    qint64 maxPixels = 1024 * 1024;
    // The reader refuses an image whose decoding would take more than this.
    int allocationLimitMB = 256;
};

// The size the image at `natural` pixels is decoded at under limits.
QSize decodedImageSize(QSize natural, const ImageDecodeLimits &limits);

// Decodes on the calling thread; nothing for data that is not an image.
std::optional<QImage> decodeImageNow(const QByteArray &bytes, const ImageDecodeLimits &limits);

// Decodes on a worker thread; the task resumes on the caller's thread.
QCoro::Task<std::optional<QImage>> decodeImage(QByteArray bytes, ImageDecodeLimits limits);

} // namespace tw
