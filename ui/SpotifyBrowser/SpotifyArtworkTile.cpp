/*
 * Turns a list of cover versions into a painted square. Setting images picks an address, then
 * either takes the cached picture at once or starts a detached load, and the changed signal tells
 * the holder to paint again. The wanted address is the link between the two halves: a load that
 * finishes later compares its own address with it before storing its picture.
 */
#include "ui/SpotifyBrowser/SpotifyArtworkTile.h"

#include "platform/Detached.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyArtworkLoader.h"
#include "ui/SpotifyBrowser/SpotifyArtworkModel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace tw {

namespace {
constexpr double kCornerRadius = 4;
constexpr double kSymbolShare = 0.38;
} // namespace

// A null loader means the shared one. The tile keeps a plain pointer and does not own the loader,
// so a loader passed in must outlive it.
SpotifyArtworkTile::SpotifyArtworkTile(QString symbol, double size, SpotifyArtworkLoader *loader, QObject *parent)
    : QObject(parent), symbol_(std::move(symbol)), size_(size), loader_(loader ? loader : &SpotifyArtworkLoader::shared())
{
}

int SpotifyArtworkTile::edge() const
{
    return int(std::lround(size_));
}

int SpotifyArtworkTile::pixelEdge() const
{
    // The screen with the most pixels per point decides: a cover is decoded once, for the
    // sharpest place the tile can show it.
    return std::max(1, int(std::ceil(size_ * qGuiApp->devicePixelRatio())));
}

void SpotifyArtworkTile::setSymbol(const QString &symbol)
{
    if (symbol_ != symbol) {
        symbol_ = symbol;
        Q_EMIT changed();
    }
}

void SpotifyArtworkTile::setImages(const std::optional<QList<SpotifyImage>> &images)
{
    const std::optional<QUrl> url = artworkFetchURL(images, size_);
    // The same address is left alone, so repeated calls neither restart a running load nor retry
    // one that gave no image.
    if (url == url_)
        return;
    url_ = url;
    // The old picture goes before the new one is there, so the placeholder shows meanwhile and not
    // the previous cover.
    image_ = {};
    if (url_) {
        if (std::optional<QImage> cached = loader_->cached(*url_, pixelEdge()))
            image_ = *cached;
        else
            spawnDetached(fetch(*url_), "artwork");
    }
    Q_EMIT changed();
}

QCoro::Task<void> SpotifyArtworkTile::fetch(QUrl url)
{
    // The tile can be destroyed while the load is awaited. The guard is therefore tested before
    // any member is read, and the address is a copy held by the coroutine.
    QPointer<SpotifyArtworkTile> self(this);
    std::optional<QImage> image = co_await loader_->load(url, pixelEdge());
    if (!self || url_ != url || !image)
        co_return;
    image_ = *image;
    Q_EMIT changed();
}

void SpotifyArtworkTile::paint(QPainter &painter, QPointF topLeft, qreal devicePixelRatio) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(topLeft, QSizeF(edge(), edge()));
    QPainterPath shape;
    shape.addRoundedRect(tile, kCornerRadius, kCornerRadius);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(tile, QColor(0, 0, 0, 128));
    if (!image_.isNull()) {
        // Fill the square, keeping the aspect ratio; the overflow is cut by the clip.
        const QSizeF scaled = QSizeF(image_.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        // A 300 x 200 image in a tile of 50 scales to 75 x 50, so it starts 12.5 left of the tile
        // and loses that much on both sides.
        const QRectF target(tile.center().x() - scaled.width() / 2, tile.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, image_);
    } else {
        const int side = std::max(1, int(std::lround(kSymbolShare * size_)));
        const QPixmap symbol = IconRegistry::pixmap(symbol_, side, browserAccent(0.6), devicePixelRatio);
        if (!symbol.isNull()) {
            // A pixmap's size is in device pixels; dividing by its ratio gives the logical size
            // needed for centring.
            const QSizeF logical = QSizeF(symbol.size()) / symbol.devicePixelRatio();
            painter.drawPixmap(QPointF(tile.center().x() - logical.width() / 2, tile.center().y() - logical.height() / 2),
                               symbol);
        }
    }
    // Restoring lifts the rounded clip, so it cannot trim the border drawn next.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the tile's edge.
    painter.setPen(QPen(browserAccent(0.3), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 straddles its path, so the half-unit inset keeps the line within the tile,
    // and the smaller radius follows the same curve.
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    painter.restore();
}

} // namespace tw
