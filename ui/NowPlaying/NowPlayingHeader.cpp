/*
 * Paints the panel's header from a stored state, moving a running y down line by line, and tells
 * its owner how tall that column is. The setters only store and repaint, without announcing a new
 * size, so the owner has to ask naturalHeight again after a change of state, scale or width.
 * naturalHeight and paintEvent add up the same constants separately; a line or gap changed in one
 * must be changed in the other.
 */
#include "ui/NowPlaying/NowPlayingHeader.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tw {
namespace {
constexpr double kLabelSize = 15;
constexpr double kTitleSize = 27;
constexpr double kSubtitleSize = 18;
constexpr double kWrappedSubtitleSize = 16;
constexpr double kInputSize = 20;
constexpr double kSpacing = 5;
constexpr double kInputPadding = 6;
// The height of a line per unit of text size: the title's 27 takes 33.75. It does not come from
// font metrics, so the column's height does not vary with the installed font.
constexpr double kLineFactor = 1.25;
constexpr int kWrappedLines = 3;

QFont labelFont(double s)
{
    QFont font = panelFont(kLabelSize, QFont::Medium, s);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4 * s);
    return font;
}
} // namespace

NowPlayingHeader::NowPlayingHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nowPlayingHeader"));
    // Clicks pass through the text to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NowPlayingHeader::setState(const NowPlayingState &state)
{
    state_ = state;
    setAccessibleName(state.title);
    setAccessibleDescription(QStringList{state.headerLabel, state.subtitle, state.inputName}.join(QStringLiteral(" · ")));
    update();
}

void NowPlayingHeader::setTint(const QColor &tint)
{
    tint_ = tint;
    update();
}

void NowPlayingHeader::setScale(double s)
{
    scale_ = s;
    update();
}

// Only a presentation's subtitle wraps, so only then does the height depend on the width. Before
// the widget has a width one line is assumed; two lines at scale 1 take 2 * 16 * 1.25 = 40.
double NowPlayingHeader::subtitleHeight() const
{
    const double s = scale_;
    if (!state_.presentation)
        return kSubtitleSize * kLineFactor * s;
    const QFont font = panelFont(kWrappedSubtitleSize, QFont::Normal, s);
    const int lines = width() > 0 ? int(elidedLines(state_.subtitle, font, width(), kWrappedLines).size()) : 1;
    return std::max(1, lines) * kWrappedSubtitleSize * kLineFactor * s;
}

// Without a presentation, scale 1 gives 62.5 down to the subtitle, 22.5 for it and 36 for the
// input row with its gaps: 121 in all.
double NowPlayingHeader::naturalHeight() const
{
    const double s = scale_;
    return (kLabelSize * kLineFactor + kSpacing + kTitleSize * kLineFactor + kSpacing) * s + subtitleHeight() +
           (kSpacing + kInputPadding + kInputSize * kLineFactor) * s;
}

void NowPlayingHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(state_.on ? 1.0 : 0.55);
    const double s = scale_;
    const double w = width();
    double y = 0;

    const QFont label = labelFont(s);
    painter.setFont(label);
    painter.setPen(withAlpha(tint_, 0.65));
    const double labelHeight = kLabelSize * kLineFactor * s;
    painter.drawText(QRectF(0, y, w, labelHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(label).elidedText(state_.headerLabel, Qt::ElideRight, w));
    y += labelHeight + kSpacing * s;

    QFont title = panelFont(kTitleSize, QFont::Medium, s);
    const double natural = QFontMetricsF(title).horizontalAdvance(state_.title);
    // Shrinks to fit, but not below 0.6 of the size. In 300 pixels, a title 400 wide goes from 27
    // to 20; one 600 wide stops at 16 and is elided. Rounding down keeps the shrunk text from
    // coming out wider than planned.
    if (natural > w && natural > 0)
        title.setPixelSize(std::max(1, int(std::floor(title.pixelSize() * std::max(0.6, w / natural)))));
    // Taken from the full title size even when the font has shrunk, so the lines below stay where
    // they are.
    const double titleHeight = kTitleSize * kLineFactor * s;
    const QString shownTitle = QFontMetricsF(title).elidedText(state_.title, Qt::ElideRight, w);
    drawGlowingText(painter, QRectF(0, y, w, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    shownTitle, title, tint_, withAlpha(tint_, 0.35), 8 * s);
    y += titleHeight + kSpacing * s;

    painter.setPen(withAlpha(tint_, 0.85));
    if (state_.presentation) {
        const QFont font = panelFont(kWrappedSubtitleSize, QFont::Normal, s);
        painter.setFont(font);
        const double lineHeight = kWrappedSubtitleSize * kLineFactor * s;
        // Font, width and line limit must be those of subtitleHeight, or the input row ends up at
        // a different height than naturalHeight allows for.
        for (const QString &line : elidedLines(state_.subtitle, font, w, kWrappedLines)) {
            painter.drawText(QRectF(0, y, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    } else {
        const QFont font = panelFont(kSubtitleSize, QFont::Normal, s);
        painter.setFont(font);
        const double lineHeight = kSubtitleSize * kLineFactor * s;
        painter.drawText(QRectF(0, y, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(state_.subtitle, Qt::ElideRight, w));
        y += lineHeight;
    }
    y += (kSpacing + kInputPadding) * s;

    const double inputHeight = kInputSize * kLineFactor * s;
    const int symbolSize = std::max(1, int(std::lround(kInputSize * s)));
    const QPixmap symbol = IconRegistry::pixmap(state_.inputSymbol, symbolSize, tint_, devicePixelRatioF());
    if (!symbol.isNull())
        painter.drawPixmap(QPointF(0, y + (inputHeight - symbolSize) / 2), symbol);
    const QFont input = panelFont(kInputSize, QFont::Medium, s);
    painter.setFont(input);
    painter.setPen(tint_);
    // The text starts at the same place even when there is no symbol image: 28 pixels in at scale
    // 1.
    const double textX = symbolSize + 8 * s;
    painter.drawText(QRectF(textX, y, w - textX, inputHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(input).elidedText(state_.inputName, Qt::ElideRight, w - textX));
}

} // namespace tw
