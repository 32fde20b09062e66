/*
 * Draws one line of text, at rest and elided, or sliding sideways when it is wider than the
 * canvas. The shift is computed from the time since started_ rather than counted per tick, so a
 * late tick jumps ahead instead of slowing the motion. The timer only compares the current shift
 * with the one paintCanvas() last recorded and asks for a repaint when they differ. Changes of
 * text, motion setting, layout or visibility start or stop that timer.
 */
#include "ui/Faceplate/TrackMarquee.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Controls/PanelColors.h"

#include <QPainter>

#include <chrono>
#include <cmath>
#include <optional>

namespace tw {
namespace {
const TextStyle kTrack{32.0, QFont::Medium, 0.0, true};
constexpr int kFrameMilliseconds = 40;
} // namespace

TrackMarquee::TrackMarquee(QWidget *parent) : CanvasWidget(parent)
{
    setObjectName(QStringLiteral("trackMarquee"));
    clock_ = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    started_ = clock_();
    tick_.setInterval(kFrameMilliseconds);
    connect(&tick_, &QTimer::timeout, this, &TrackMarquee::advance);
}

QFont TrackMarquee::font() const
{
    return canvasFont(kTrack, this);
}

void TrackMarquee::setClock(std::function<double()> seconds)
{
    clock_ = std::move(seconds);
    // The new clock may count from another origin, so the cycle start is read again from it.
    started_ = clock_();
}

void TrackMarquee::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    // The key names only the font, so a new text has to drop it or the old text's width would be
    // used.
    measuredFontKey_.clear();
    started_ = clock_();
    setAccessibleName(text_);
    updateTimer();
    update();
}

void TrackMarquee::setReduceMotion(bool on)
{
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    updateTimer();
    update();
}

double TrackMarquee::measuredWidth(const QFont &font) const
{
    const QString key = font.key();
    // One width is kept: asking with another font, as for a paint device of different resolution,
    // measures again and replaces it.
    if (key != measuredFontKey_) {
        measuredWidth_ = textWidth(font, text_);
        measuredFontKey_ = key;
    }
    return measuredWidth_;
}

double TrackMarquee::overflow() const
{
    // Positive when part of the line is hidden: a 500-point line on a 420-point canvas gives 80.
    return measuredWidth(font()) - canvasSize().width();
}

bool TrackMarquee::isScrolling() const
{
    return !reduceMotion_ && overflow() > 0;
}

double TrackMarquee::currentShift() const
{
    return isScrolling() ? MarqueeMotion::shift(overflow(), clock_() - started_) : 0.0;
}

void TrackMarquee::advance()
{
    // While the line rests at either end nothing moves, so nothing is repainted.
    const double shift = currentShift();
    if (shift == paintedShift_)
        return;
    update();
}

void TrackMarquee::updateTimer()
{
    // A hidden marquee gets no ticks; showEvent() calls this again to start them.
    if (isScrolling() && isVisible())
        tick_.start();
    else
        tick_.stop();
}

void TrackMarquee::showEvent(QShowEvent *event)
{
    CanvasWidget::showEvent(event);
    updateTimer();
}

void TrackMarquee::hideEvent(QHideEvent *event)
{
    CanvasWidget::hideEvent(event);
    // A marquee that leaves the display starts a new cycle when it comes back.
    started_ = clock_();
    tick_.stop();
    line_.clear();
}

void TrackMarquee::canvasLayoutChanged()
{
    updateTimer();
}

void TrackMarquee::paintCanvas(QPainter &painter)
{
    const QRectF rect(QPointF(0, 0), canvasSize());
    painter.setClipRect(rect);
    painter.setFont(canvasFont(kTrack, painter.device()));
    QColor colour = panelAmber();
    colour.setAlphaF(0.8f);
    painter.setPen(colour);
    if (!isScrolling()) {
        const QString shown = QFontMetricsF(painter.font()).elidedText(text_, Qt::ElideRight, rect.width());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        return;
    }
    const double width = measuredWidth(painter.font());
    paintedShift_ = currentShift();
    // The two extra points leave room for a last glyph that reaches past its measured advance.
    const QRectF line(0, 0, width + 2, rect.height());
    const auto paintLine = [&](QPainter &p) {
        p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
    };
    const std::optional<QTransform> device = axisAlignedDeviceTransform(painter);
    // Under any other transform the line is drawn directly, at its fractional shift.
    if (!device) {
        painter.translate(-paintedShift_, 0);
        paintLine(painter);
        return;
    }
    // The whole line is kept as a picture and slides by whole device pixels: a frame copies
    // the part that shows instead of laying out and drawing every glyph of the line again.
    const QPoint shift(-int(std::lround(paintedShift_ * device->m11())), 0);
    // The key holds what changes the picture: text, font, colour and height. The shift stays out
    // of it, so sliding does not call for a new picture.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(text_, painter.font().key()).arg(colour.rgba(), 0, 16).arg(rect.height());
    line_.draw(painter, line, key, paintLine, shift);
}

} // namespace tw
