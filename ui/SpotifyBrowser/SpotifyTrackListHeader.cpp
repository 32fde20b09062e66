/*
 * Shows the cover, title, subtitle and play button above a track list. The cover is no widget in
 * the layout: a spacer item holds its place, and paintEvent draws the artwork tile at the spot the
 * layout gave that spacer. setHeader replaces the whole content at once, and the tile's change
 * signal repaints the header when the cover changes.
 */
#include "ui/SpotifyBrowser/SpotifyTrackListHeader.h"

#include "ui/Controls/ElidedLabel.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyArtworkTile.h"
#include "ui/SpotifyBrowser/SpotifyTrackListModel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

namespace {
// Used for both the tile and the spacer that holds its place; if they differed, the cover would
// overlap the texts or leave a gap.
constexpr double kArtSize = 72;

ElidedLabel *headerLabel(int pixelSize, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    // One line, ending in "…" rather than widening the display.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

PanelButton::Look playLook()
{
    PanelButton::Look look;
    look.height = 38;
    look.padding = 20;
    look.textSize = 15;
    look.symbolSize = 14;
    look.spacing = 8;
    return look;
}
} // namespace

SpotifyTrackListHeader::SpotifyTrackListHeader(QWidget *parent)
    : QWidget(parent),
      artwork_(new SpotifyArtworkTile(QStringLiteral("music.note.list"), kArtSize, nullptr, this)),
      artworkPlace_(new QSpacerItem(int(kArtSize), int(kArtSize), QSizePolicy::Fixed, QSizePolicy::Fixed)),
      title_(headerLabel(24, QFont::Medium, browserAccent(), this)),
      subtitle_(headerLabel(13, QFont::Normal, browserAccent(0.7), this)),
      play_(new PanelButton(playLook(), this))
{
    // With no offset the shadow spreads evenly on all sides and reads as a glow in the accent
    // colour. The label takes ownership of the effect.
    auto *glow = new QGraphicsDropShadowEffect(title_);
    glow->setColor(browserAccent(0.35));
    glow->setBlurRadius(12);
    glow->setOffset(0, 0);
    title_->setGraphicsEffect(glow);
    // Drawn even when empty: the line keeps its height.
    subtitle_->setMinimumHeight(subtitle_->fontMetrics().height());
    play_->setTint(browserAccent());
    play_->setSymbol(QStringLiteral("play.fill"));
    play_->setLabel(tr("Play"));
    // Read after the symbol and label are set, so the button is fixed at the size it asks for when
    // complete.
    play_->setFixedSize(play_->sizeHint());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // The layout owns the spacer from here on; the member is kept only to read its geometry when
    // painting.
    row->addItem(artworkPlace_);
    row->addSpacing(16); // a layout puts no spacing beside a spacer item
    connect(artwork_, &SpotifyArtworkTile::changed, this, qOverload<>(&QWidget::update));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    // The texts take all the width that the cover and the button leave, so a long title is cut
    // short instead of pushing the button out.
    row->addLayout(texts, 1);
    row->addWidget(play_);
}

void SpotifyTrackListHeader::setHeader(const TrackListHeader &header)
{
    artwork_->setSymbol(header.symbol);
    artwork_->setImages(header.images);
    title_->setText(header.title);
    // The description carries the full title, also where the visible line is elided.
    title_->setAccessibleDescription(header.title);
    subtitle_->setText(header.subtitle);
    subtitle_->setAccessibleDescription(header.subtitle);
    play_->setEnabled(header.playEnabled);
}

void SpotifyTrackListHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The position is read at each paint, so the cover follows the layout after a resize. With the
    // margins of 16 it starts 16 pixels below the top edge.
    artwork_->paint(painter, artworkPlace_->geometry().topLeft(), devicePixelRatioF());
}

} // namespace tw
