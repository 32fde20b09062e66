/*
 * Gives a SpotifyArtworkTile a fixed-size widget to live in: the tile paints the cover, and its
 * changed signal schedules the repaint.
 */
#include "ui/SpotifyBrowser/SpotifyArtwork.h"

#include "ui/Controls/DecorationAccessible.h"

#include <QPainter>

namespace tw {

SpotifyArtwork::SpotifyArtwork(QString symbol, double size, QWidget *parent, SpotifyArtworkLoader *loader)
    : QWidget(parent), tile_(std::move(symbol), size, loader)
{
    setFixedSize(tile_.edge(), tile_.edge());
    setAttribute(Qt::WA_TranslucentBackground);
    markAsDecoration(*this);
    connect(&tile_, &SpotifyArtworkTile::changed, this, qOverload<>(&QWidget::update));
}

QSize SpotifyArtwork::sizeHint() const
{
    return {tile_.edge(), tile_.edge()};
}

void SpotifyArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pixel ratio is read at each paint, so a screen with another scale is followed.
    tile_.paint(painter, QPointF(0, 0), devicePixelRatioF());
}

} // namespace tw
