#pragma once
// A square cover tile as a widget of its own (see SpotifyArtworkTile, which a button paints
// instead so that no child widget sits inside it). Screen readers do not meet it.
#include "ui/SpotifyBrowser/SpotifyArtworkTile.h"

#include <QWidget>

namespace tw {

class SpotifyArtwork : public QWidget {
    Q_OBJECT
public:
    SpotifyArtwork(QString symbol, double size, QWidget *parent = nullptr, SpotifyArtworkLoader *loader = nullptr);

    void setImages(const std::optional<QList<SpotifyImage>> &images) { tile_.setImages(images); }
    void setSymbol(const QString &symbol) { tile_.setSymbol(symbol); }
    const std::optional<QUrl> &url() const { return tile_.url(); }
    bool showsImage() const { return tile_.showsImage(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpotifyArtworkTile tile_;
};

} // namespace tw
