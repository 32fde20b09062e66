/*
 * Paints a track's button as one surface: the leading column at the left, the duration at the
 * right edge, and the name over the artists in the room between, shortened with an ellipsis when
 * needed. setContent stores the values and requests a repaint, and paintEvent works out the
 * positions afresh from the current size. Whether there is a cover is settled at construction, and
 * the widths, size hints and painting all branch on it.
 */
#include "ui/SpotifyBrowser/SpotifyTrackPlayButton.h"

#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyArtworkTile.h"

#include <QFontMetrics>
#include <QPainter>

namespace tw {

namespace {
constexpr int kSpacing = 12;
constexpr int kNumberColumn = 28;
constexpr int kArtSize = 40;
constexpr int kMinimumGap = 8; // between the names and the duration
constexpr int kLineSpacing = 2;

QFont textFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
QFont nameFont(bool nowPlaying) { return textFont(14, nowPlaying ? QFont::DemiBold : QFont::Medium); }
QFont artistsFont() { return textFont(12, QFont::Normal); }
QFont numberFont() { return textFont(13, QFont::Normal); }
QFont durationFont() { return textFont(12, QFont::Normal); }
} // namespace

SpotifyTrackPlayButton::SpotifyTrackPlayButton(bool showsArt, QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    showFocusRingAround(*this, 4);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (showsArt) {
        artwork_ = new SpotifyArtworkTile(QStringLiteral("music.note"), kArtSize, nullptr, this);
        // The button paints the tile's picture, so it has to repaint when the tile changes. The
        // empty qOverload picks the update() that takes no arguments.
        connect(artwork_, &SpotifyArtworkTile::changed, this, qOverload<>(&QWidget::update));
    }
}

void SpotifyTrackPlayButton::setContent(const Content &content)
{
    // Rows call this on every now-playing change, and those whose content stays the same cost no
    // repaint.
    if (content == content_)
        return;
    content_ = content;
    update();
}

int SpotifyTrackPlayButton::leadingWidth() const
{
    return artwork_ ? kArtSize : kNumberColumn;
}

QSize SpotifyTrackPlayButton::sizeHint() const
{
    // Measured with the semibold name whether or not the song is playing, so the height does not
    // change when playback reaches the row.
    const int text = QFontMetrics(nameFont(true)).height() + kLineSpacing + QFontMetrics(artistsFont()).height();
    return {400, std::max(artwork_ ? kArtSize : 0, text)};
}

QSize SpotifyTrackPlayButton::minimumSizeHint() const
{
    // Leaves 40 pixels beyond the leading column and gap: 28 + 12 + 40 = 80 for a numbered row, 40
    // + 12 + 40 = 92 with a cover.
    return {leadingWidth() + kSpacing + 40, sizeHint().height()};
}

void SpotifyTrackPlayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    if (artwork_) {
        artwork_->paint(painter, QPointF(0, (h - kArtSize) / 2), devicePixelRatioF());
    } else {
        const QRect column(0, 0, kNumberColumn, h);
        if (content_.leading.speaker) {
            const QPixmap speaker = IconRegistry::pixmap(QStringLiteral("speaker.wave.2.fill"), 13, browserAccent(0.6),
                                                         devicePixelRatioF());
            // QRect::right() is the last pixel inside, 27 for this column, hence the + 1. The 13
            // pixel symbol starts at 15 and ends flush with the right-aligned numbers.
            if (!speaker.isNull())
                painter.drawPixmap(column.right() + 1 - 13, (h - 13) / 2, speaker);
        } else {
            painter.setFont(numberFont());
            painter.setPen(browserAccent(0.6));
            painter.drawText(column, Qt::AlignRight | Qt::AlignVCenter, content_.leading.number);
        }
    }
    // The right limit of the names. A 30 pixel duration in a 400 pixel button moves it to 400 - 30
    // - 8 = 362; without a duration the names may run to the edge.
    int right = width();
    if (content_.duration) {
        painter.setFont(durationFont());
        const int w = QFontMetrics(durationFont()).horizontalAdvance(*content_.duration);
        painter.setPen(browserAccent(0.6));
        painter.drawText(QRect(right - w, 0, w, h), Qt::AlignRight | Qt::AlignVCenter, *content_.duration);
        right -= w + kMinimumGap;
    }
    const int x = leadingWidth() + kSpacing;
    // Continuing that example, a numbered row starts its names at 40 and has 322 pixels for them.
    // In a very narrow button the difference turns negative, and the clamp keeps the rectangles
    // and the eliding at zero width.
    const int room = std::max(0, right - x);
    const QFontMetrics nameMetrics(nameFont(content_.nowPlaying));
    const QFontMetrics artistMetrics(artistsFont());
    // Centres the two lines as one block: line heights of 17 and 15 with the gap make 34, so a 40
    // pixel button starts them at 3.
    const int top = (h - (nameMetrics.height() + kLineSpacing + artistMetrics.height())) / 2;
    painter.setFont(nameFont(content_.nowPlaying));
    painter.setPen(browserAccent());
    painter.drawText(QRect(x, top, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(content_.name, Qt::ElideRight, room));
    painter.setFont(artistsFont());
    painter.setPen(browserAccent(0.65));
    painter.drawText(QRect(x, top + nameMetrics.height() + kLineSpacing, room, artistMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, artistMetrics.elidedText(content_.artists, Qt::ElideRight, room));
}

} // namespace tw
