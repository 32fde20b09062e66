#pragma once
// What one cover tile shows, apart from any widget: the chosen cover version once loaded,
// else the placeholder symbol on a dark backdrop, with a thin accent edge inside the square.
// A widget that holds a tile paints it where it likes and repaints on `changed`; a button can
// so show a cover without a child widget (covers are decoration, never read by screen readers).
// Images come from the shared loader; the tile keeps nothing but what it paints.
#include "spotify/SpotifyCatalogue.h"

#include <QImage>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QPainter;

namespace tw {

class SpotifyArtworkLoader;

class SpotifyArtworkTile : public QObject {
    Q_OBJECT
public:
    SpotifyArtworkTile(QString symbol, double size, SpotifyArtworkLoader *loader = nullptr, QObject *parent = nullptr);

    // Shows these cover versions (none: the placeholder alone, no request).
    void setImages(const std::optional<QList<SpotifyImage>> &images);
    void setSymbol(const QString &symbol);
    // The address being shown or loaded; none while the placeholder stands alone.
    const std::optional<QUrl> &url() const { return url_; }
    bool showsImage() const { return !image_.isNull(); }
    double size() const { return size_; }
    int edge() const;
    // The tile's edge in device pixels, the size its cover is decoded at.
    int pixelEdge() const;

    // Paints the square tile with its top left corner at `topLeft`.
    void paint(QPainter &painter, QPointF topLeft, qreal devicePixelRatio) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch(QUrl url);

    QString symbol_;
    double size_;
    SpotifyArtworkLoader *loader_;
    std::optional<QUrl> url_;
    QImage image_;
};

} // namespace tw
