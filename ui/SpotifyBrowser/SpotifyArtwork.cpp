#include "ui/SpotifyBrowser/SpotifyArtwork.h"

#include "platform/Detached.h"
#include "ui/IconRegistry.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyArtworkLoader.h"
#include "ui/SpotifyBrowser/SpotifyArtworkModel.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tw {

namespace {
constexpr double kCornerRadius = 4;
constexpr double kSymbolShare = 0.38;
} // namespace

SpotifyArtwork::SpotifyArtwork(QString symbol, double size, QWidget *parent, SpotifyArtworkLoader *loader)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size),
      loader_(loader ? loader : &SpotifyArtworkLoader::shared())
{
    const int edge = int(std::lround(size_));
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize SpotifyArtwork::sizeHint() const
{
    const int edge = int(std::lround(size_));
    return {edge, edge};
}

void SpotifyArtwork::setSymbol(const QString &symbol)
{
    if (symbol_ != symbol) {
        symbol_ = symbol;
        update();
    }
}

void SpotifyArtwork::setImages(const std::optional<QList<SpotifyImage>> &images)
{
    const std::optional<QUrl> url = artworkFetchURL(images, size_);
    if (url == url_)
        return;
    url_ = url;
    image_ = {};
    update();
    if (!url_)
        return;
    if (std::optional<QImage> cached = loader_->cached(*url_)) {
        image_ = *cached;
        return;
    }
    spawnDetached(fetch(*url_), "artwork");
}

QCoro::Task<void> SpotifyArtwork::fetch(QUrl url)
{
    QPointer<SpotifyArtwork> self(this);
    std::optional<QImage> image = co_await loader_->load(url);
    if (!self || url_ != url || !image)
        co_return;
    image_ = *image;
    update();
}

void SpotifyArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(tile, kCornerRadius, kCornerRadius);
    painter.setClipPath(shape);
    painter.fillRect(tile, QColor(0, 0, 0, 128));
    if (!image_.isNull()) {
        // Fill the square, keeping the aspect ratio; the overflow is cut by the clip.
        const QSizeF scaled = QSizeF(image_.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(tile.center().x() - scaled.width() / 2, tile.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, image_);
    } else {
        const int side = std::max(1, int(std::lround(kSymbolShare * size_)));
        const QPixmap symbol = IconRegistry::pixmap(symbol_, side, browserAccent(0.6), devicePixelRatioF());
        if (!symbol.isNull()) {
            const QSizeF logical = QSizeF(symbol.size()) / symbol.devicePixelRatio();
            painter.drawPixmap(QPointF(tile.center().x() - logical.width() / 2, tile.center().y() - logical.height() / 2),
                               symbol);
        }
    }
    painter.setClipping(false);
    // The border lies inside the tile's edge.
    painter.setPen(QPen(browserAccent(0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
}

} // namespace tw
