/*
 * Loads covers in a coroutine that tries the cache, then the network, then the decoder, and caches
 * what it decoded.
 */
#include "ui/SpotifyBrowser/SpotifyArtworkLoader.h"

#include "platform/ImageDecoding.h"

#include "ui/SpotifyBrowser/SpotifyArtworkModel.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace tw {

SpotifyArtworkLoader::SpotifyArtworkLoader(HttpLimits limits, QObject *parent)
    : QObject(parent), limits_(limits), session_(new QNetworkAccessManager(this)), cache_(kCacheKilobytes)
{
}

SpotifyArtworkLoader &SpotifyArtworkLoader::shared()
{
    // The application object owns the loader. Once that deletes it the pointer reads null, and the
    // next call makes a new one.
    static QPointer<SpotifyArtworkLoader> loader;
    if (!loader)
        loader = new SpotifyArtworkLoader({kTimeout, kMaxBytes}, QCoreApplication::instance());
    return *loader;
}

namespace {
// The size is part of the key because covers are decoded per tile: one address at 40 and 80 pixels
// makes two entries.
QString cacheKey(const QUrl &url, int edgePixels)
{
    return QString::number(edgePixels) + QLatin1Char(' ') + url.toString();
}
} // namespace

std::optional<QImage> SpotifyArtworkLoader::cached(const QUrl &url, int edgePixels) const
{
    if (const QImage *image = cache_.object(cacheKey(url, edgePixels)))
        return *image;
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> SpotifyArtworkLoader::load(QUrl url, int edgePixels)
{
    if (!isFetchableArtworkURL(url))
        co_return std::nullopt;
    if (std::optional<QImage> image = cached(url, edgePixels))
        co_return image;
    // The loader can be destroyed while a request or decode is pending, so self is checked before
    // members are used again.
    QPointer<SpotifyArtworkLoader> self(this);
    HttpReply reply;
    try {
        reply = co_await boundedRequest(session_, QNetworkRequest(url), "GET", {}, limits_);
    } catch (const HttpFailure &) {
        co_return std::nullopt;
    }
    if (!self || reply.status != 200)
        co_return std::nullopt;
    const std::optional<QImage> image =
        co_await decodeImage(reply.body, ImageDecodeLimits{QSize(edgePixels, edgePixels), kMaxPixels, kDecodeLimitMB});
    if (!self || !image)
        co_return std::nullopt;
    // The cost is in kilobytes, at least 1 so that tiny images still count. An 80 by 80 image at 4
    // bytes a pixel costs 25.
    const qint64 kilobytes = std::max<qint64>(1, image->sizeInBytes() / 1024);
    cache_.insert(cacheKey(url, edgePixels), new QImage(*image), kilobytes);
    co_return image;
}

} // namespace tw
