/*
 * Draws one search result as a wide button with cover and text, next to a round play button.
 * setRow on the row widget stores the result, hands it to the wide button and names the play
 * button after it. The click handlers are connected by the owner, which reads the stored result
 * back through row(). The cover is painted by the button itself, so the artwork tile's change
 * signal has to trigger a repaint.
 */
#include "ui/SpotifyBrowser/SpotifySearchResultRow.h"

#include "ui/Controls/ButtonText.h"
#include "ui/Controls/FocusRing.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyArtworkTile.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tw {

namespace {
constexpr double kArtworkSize = 40;
constexpr int kSpacing = 12;
constexpr int kTextGap = 2;
constexpr double kTitleSize = 14;
constexpr double kSubtitleSize = 12;
constexpr double kPlayDiameter = 30;
constexpr double kPlaySymbol = 12;
} // namespace

SpotifySearchResultButton::SpotifySearchResultButton(QWidget *parent)
    : QAbstractButton(parent), artwork_(new SpotifyArtworkTile(QStringLiteral("music.note.list"), kArtworkSize, nullptr, this))
{
    // The tile paints into this button, so a cover that changes later shows only if the button is
    // updated too.
    connect(artwork_, &SpotifyArtworkTile::changed, this, qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::StrongFocus);
    showFocusRingAround(*this, 6);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpotifySearchResultButton::setRow(const SearchResultRow &row)
{
    artwork_->setSymbol(row.symbol);
    artwork_->setImages(row.images);
    title_ = row.title;
    subtitle_ = row.subtitle;
    setShownText(*this, row.title);
    setAccessibleDescription(row.subtitle);
    update();
}

QSize SpotifySearchResultButton::sizeHint() const
{
    // With the fixed vertical policy the button is exactly as tall as the cover; the width of 200
    // is only a starting point, as the row stretches it.
    return {200, int(kArtworkSize)};
}

void SpotifySearchResultButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    artwork_->paint(painter, QPointF(0, (height() - kArtworkSize) / 2), devicePixelRatioF());
    const double x = kArtworkSize + kSpacing;
    // What is left beside the cover: at a width of 300 the text starts at 52 and has 248 before it
    // is elided.
    const double room = width() - x;
    const QFont titleFont = panelFont(kTitleSize, QFont::Medium, 1);
    const QFont subtitleFont = panelFont(kSubtitleSize, QFont::Normal, 1);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const bool twoLines = !subtitle_.isEmpty();
    // The one or two lines are centred as a block. With a title 17 high and a subtitle 15 high,
    // the block is 17 + 2 + 15 = 34, so in a height of 40 the title starts at y = 3; without a
    // subtitle it starts at 11.5.
    const double block = titleMetrics.height() + (twoLines ? kTextGap + subtitleMetrics.height() : 0);
    double y = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(browserAccent());
    painter.drawText(QRectF(x, y, room, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(title_, Qt::ElideRight, room));
    if (!twoLines)
        return;
    y += titleMetrics.height() + kTextGap;
    painter.setFont(subtitleFont);
    painter.setPen(browserAccent(0.65));
    painter.drawText(QRectF(x, y, room, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, room));
}

SpotifySearchResultRow::SpotifySearchResultRow(QWidget *parent)
    : QWidget(parent),
      button_(new SpotifySearchResultButton(this)),
      play_(new SpotifyPlainButton({.symbolSize = kPlaySymbol, .height = kPlayDiameter, .circle = kPlayDiameter}, this))
{
    play_->setSymbol(QStringLiteral("play.fill"));
    play_->setTint(browserAccent());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(kSpacing);
    row->addWidget(button_, 1);
    row->addWidget(play_);
}

void SpotifySearchResultRow::setRow(const SearchResultRow &row)
{
    // Kept whole, not just shown: a handler that reads row() at click time acts on the current
    // result, even after the widget has been reused.
    row_ = row;
    button_->setRow(row);
    play_->setAccessibleName(searchPlayLabel(row.title));
}

} // namespace tw
