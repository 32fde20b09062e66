#include "ui/SpotifyBrowser/SpotifyArtworkLoader.h"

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
    static QPointer<SpotifyArtworkLoader> loader;
    if (!loader)
        loader = new SpotifyArtworkLoader({kTimeout, kMaxBytes}, QCoreApplication::instance());
    return *loader;
}

std::optional<QImage> SpotifyArtworkLoader::cached(const QUrl &url) const
{
    if (const QImage *image = cache_.object(url.toString()))
        return *image;
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> SpotifyArtworkLoader::load(QUrl url)
{
    if (!isFetchableArtworkURL(url))
        co_return std::nullopt;
    if (std::optional<QImage> image = cached(url))
        co_return image;
    QPointer<SpotifyArtworkLoader> self(this);
    HttpReply reply;
    try {
        reply = co_await boundedRequest(session_, QNetworkRequest(url), "GET", {}, limits_);
    } catch (const HttpFailure &) {
        co_return std::nullopt;
    }
    if (!self || reply.status != 200)
        co_return std::nullopt;
    QImage image;
    if (!image.loadFromData(reply.body) || image.isNull())
        co_return std::nullopt;
    const qint64 kilobytes = std::max<qint64>(1, image.sizeInBytes() / 1024);
    cache_.insert(url.toString(), new QImage(image), kilobytes);
    co_return image;
}

} // namespace tw
