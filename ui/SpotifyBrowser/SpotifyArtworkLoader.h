#pragma once
// The one loader of cover images for every artwork tile: a long-lived network session and a
// small in-memory cache keyed by address and size. Only http and https addresses are fetched;
// each fetch is bounded in time and size, and anything but an image that decodes ends as no
// image. Covers are decoded on a worker thread, at the size of the tile that shows them.
// Main thread only.
#include "platform/BoundedRequest.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace tw {

class SpotifyArtworkLoader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr qint64 kCacheKilobytes = 48 * 1024;

    explicit SpotifyArtworkLoader(HttpLimits limits = {kTimeout, kMaxBytes}, QObject *parent = nullptr);

    // The loader the tiles share, made on first use.
    static SpotifyArtworkLoader &shared();

    // Largest cover kept, in pixels, whatever the tile.
    static constexpr qint64 kMaxPixels = 1024 * 1024;
    // Decoding may take at most this many megabytes.
    static constexpr int kDecodeLimitMB = 64;

    // The cover for a square tile of edgePixels when it has been loaded before and is still
    // cached.
    std::optional<QImage> cached(const QUrl &url, int edgePixels) const;

    // The cover at this address for a square tile of edgePixels (it fills the tile, its
    // overflow cut off), from the cache or the network; none for an address that is not
    // fetched, a failed or late request, an error status or data that is not an image.
    QCoro::Task<std::optional<QImage>> load(QUrl url, int edgePixels);

private:
    HttpLimits limits_;
    QNetworkAccessManager *session_;
    QCache<QString, QImage> cache_;
};

} // namespace tw
