#pragma once
// A square cover tile: the chosen cover version filling the tile, or the placeholder symbol
// on a dark backdrop while nothing is loaded and whenever there is no usable cover. Images
// come from the shared loader; the tile itself keeps nothing but what it paints. Hidden from
// assistive technology.
#include "spotify/SpotifyCatalogue.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace tw {

class SpotifyArtworkLoader;

class SpotifyArtwork : public QWidget {
    Q_OBJECT
public:
    SpotifyArtwork(QString symbol, double size, QWidget *parent = nullptr,
                   SpotifyArtworkLoader *loader = nullptr);

    // Shows these cover versions (none: the placeholder alone, no request).
    void setImages(const std::optional<QList<SpotifyImage>> &images);
    void setSymbol(const QString &symbol);
    // The address being shown or loaded; none while the placeholder stands alone.
    const std::optional<QUrl> &url() const { return url_; }
    bool showsImage() const { return !image_.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> fetch(QUrl url);

    QString symbol_;
    double size_;
    SpotifyArtworkLoader *loader_;
    std::optional<QUrl> url_;
    QImage image_;
};

} // namespace tw
