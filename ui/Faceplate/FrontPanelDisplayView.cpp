/*
 * Turns the store's state into a picture and a matching set of screen-reader elements. A store
 * change runs refresh, which takes a new FrontPanelState and, if it differs, has arrange measure
 * the texts and fix the rectangles; paintCanvas later draws from both. Painting pairs lamps with
 * rectangles by index, so state_ and the rectangles must change together, as they do in refresh.
 * Blocks are placed in canvas points, and the unchanging glass is kept as a layer until the view
 * is hidden.
 */
#include "ui/Faceplate/FrontPanelDisplayView.h"

#include "platform/MotionPreference.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/CanvasPaint.h"
#include "ui/Faceplate/FaceplateLayout.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/ReadingOrder.h"
#include "ui/StoreWatch.h"
#include "ui/Faceplate/TrackMarquee.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QShortcut>

namespace tw {
namespace {
// The side margins leave 1536 - 2 x 100 = 1336 points for the text.
constexpr double kSide = 100.0;
constexpr double kTopBottom = 76.0;
constexpr double kBezelInset = 34.0;
constexpr double kBlockSpacing = 48.0;
constexpr double kLampSpacing = 28.0;
constexpr double kFormatLampSpacing = 30.0;
constexpr double kStateMinHeight = 440.0;
constexpr double kMarqueeHeight = 44.0;
constexpr double kSignalMinHeight = 82.0;
const TextStyle kLettering{20.0, QFont::DemiBold, 5.0};
const TextStyle kLetteringSeries{18.0, QFont::Normal, 7.0};
const TextStyle kButton{16.0};
const TextStyle kStateWord{66.0, QFont::Light, 8.0, true};
const TextStyle kLamp{19.0, QFont::Medium, 1.2, true};
const TextStyle kInput{102.0, QFont::Medium, 0.0, true};
const TextStyle kVolume{98.0, QFont::Light, 0.0, true};
const TextStyle kProgram{34.0, QFont::Normal, 0.0, true};
const TextStyle kRate{23.0, QFont::Normal, 0.0, true};
const TextStyle kFormat{20.0, QFont::Normal, 0.0, true};
// Glow radii; a glow reaches twice its radius beyond its text (plus the lamps' 4 points).
constexpr double kLampGlow = 5.0;
constexpr double kLineGlow = 12.0;
constexpr double kProgramGlow = 6.0;
// How far beyond its rectangle a block's paint can reach: 14 points for lamps, 28 for the input
// line, 12 for the program. paintCanvas skips blocks by these margins, so one that is too small
// would leave a gap in a glow after a partial repaint.
constexpr double kLampGlowMargin = 2 * kLampGlow + 4.0;
constexpr double kLineGlowMargin = 2 * kLineGlow + 4.0;
constexpr double kProgramGlowMargin = 2 * kProgramGlow;

// A line of the display: shrunk to fit its width, down to smallest of its size; a text too
// long even then ends in "…" after a whole word.
std::pair<QFont, QString> fittedLine(const QFont &font, const QString &text, double width, double smallest)
{
    // The cut is measured with the font already shrunk; with the full-size font it would drop
    // words that still fit.
    const QFont fitted = fittedFont(font, text, width, smallest);
    return {fitted, elidedAtWord(text, fitted, width)};
}

// The dimmer parts of the display share one hue and differ in alpha, which runs from 0 to 1.
QColor amber(double alpha)
{
    QColor c = panelAmber();
    c.setAlphaF(float(alpha));
    return c;
}

// An element a screen reader finds where a line of the display is drawn; it draws nothing.
class ReadableArea : public CanvasWidget {
public:
    using CanvasWidget::CanvasWidget;

protected:
    void paintCanvas(QPainter &) override {}
};

// "Show Controls": plain amber text that can be pressed.
class TextButton : public CanvasButton {
public:
    using CanvasButton::CanvasButton;

protected:
    void paintCanvas(QPainter &painter) override
    {
        painter.setFont(canvasFont(kButton, painter.device()));
        painter.setPen(amber(isDown() ? 0.6 : 0.35));
        // arrange gives the button the whole width between the side margins, so right alignment is
        // what puts the words at the right edge.
        painter.drawText(QRectF(QPointF(0, 0), canvasSize()), Qt::AlignRight | Qt::AlignVCenter, plainText());
    }
};
} // namespace

FrontPanelDisplayView::FrontPanelDisplayView(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent),
      store_(store),
      marquee_(new TrackMarquee(this)),
      showControls_(new TextButton(this)),
      lineArea_(new ReadableArea(this)),
      programArea_(new ReadableArea(this)),
      stateArea_(new ReadableArea(this))
{
    setObjectName(QStringLiteral("frontPanel"));
    setFocusPolicy(Qt::StrongFocus);
    setCanvasRect(QRectF(QPointF(0, 0), kCanvasSize));
    showControls_->setObjectName(QStringLiteral("showControls"));
    showControls_->setPlainText(QStringLiteral("Show Controls"));
    showControls_->setAccessibleName(QStringLiteral("Show Controls"));
    showControls_->setAccessibleDescription(QStringLiteral("Return to receiver controls"));
    showControls_->setCursor(Qt::PointingHandCursor);
    connect(showControls_, &QAbstractButton::clicked, this, &FrontPanelDisplayView::showControls);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape answers while the focus is in this view or one of its children, which is why the view
    // itself accepts focus above.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FrontPanelDisplayView::showControls);
    MotionPreference &motion = MotionPreference::shared();
    // The signal reports later changes, so the value already in force is handed over first.
    // Without this the marquee would keep its own default until the preference next changed.
    marquee_->setReduceMotion(motion.reduceMotion());
    connect(&motion, &MotionPreference::reduceMotionChanged, marquee_, &TrackMarquee::setReduceMotion);
    // The watch covers later changes; the direct call after it fills the state and the rectangles
    // before the constructor ends.
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

QAbstractButton &FrontPanelDisplayView::showControlsButton() const
{
    return *showControls_;
}

// Painting and shownInputText both come through here, so the reported text is fitted by the same
// rule as the drawn one. The width is that of inputRect_, which arrange sets in live mode. The
// font shrinks to 35 percent at the least before words are cut.
std::pair<QFont, QString> FrontPanelDisplayView::inputLine(const QPaintDevice *device) const
{
    return fittedLine(canvasFont(kInput, device), state_.inputText, inputRect_.width(), 0.35);
}

QString FrontPanelDisplayView::shownInputText() const
{
    return inputLine(this).second;
}

void FrontPanelDisplayView::showControls()
{
    // The view does not hide itself: it writes the setting that faceplateState reads back as
    // frontPanel.
    store_.settings().setFrontPanelDisplay(false);
}

void FrontPanelDisplayView::showEvent(QShowEvent *event)
{
    CanvasWidget::showEvent(event);
    // The flag changes before the notice goes out, so the store already holds the new visibility
    // when signalDisplayChanged runs. hideEvent keeps the same order.
    store_.setFrontPanelVisible(true);
    store_.signalDisplayChanged();
}

void FrontPanelDisplayView::hideEvent(QHideEvent *event)
{
    CanvasWidget::hideEvent(event);
    glass_.clear(); // a whole window's worth of pixels, not kept while unseen
    store_.setFrontPanelVisible(false);
    store_.signalDisplayChanged();
}

void FrontPanelDisplayView::refresh()
{
    FrontPanelState next = frontPanelState(store_);
    // built_ forces the first pass whatever the default state_ holds. After that an equal state
    // costs neither a layout nor a repaint, so store changes that do not touch this display are
    // cheap.
    if (built_ && next == state_)
        return;
    built_ = true;
    // arrange reads state_, so the new state has to be stored first.
    state_ = std::move(next);
    arrange();
    update();
}

void FrontPanelDisplayView::arrange()
{
    const double left = kSide;
    const double width = kCanvasSize.width() - 2 * kSide;
    const double letteringHeight = lineHeight(canvasFont(kLettering, this));
    const double buttonHeight = lineHeight(canvasFont(kButton, this)) + 4;
    // The blocks share the height between the lettering at the top and the Show Controls button at
    // the bottom.
    const double areaTop = kTopBottom + letteringHeight;
    const double areaBottom = kCanvasSize.height() - kTopBottom - buttonHeight;
    showControls_->setCanvasRect(QRectF(left, areaBottom, width, buttonHeight));

    // The lists are appended to below, and paintCanvas uses their indexes to read the lamps in
    // state_. Leftover rectangles would run past the new lamp lists.
    zoneLampRects_.clear();
    functionLampRects_.clear();
    formatLampRects_.clear();
    const bool live = state_.mode == FrontPanelState::Mode::live;
    const QFont lamp = canvasFont(kLamp, this);
    const double lampHeight = lineHeight(lamp);
    const double lineHeightPts = lineHeight(canvasFont(kInput, this));
    const double programHeight = lineHeight(canvasFont(kProgram, this));
    const double formatHeight = lineHeight(canvasFont(kFormat, this));
    // Outside live mode the state word is centred in a block of this fixed height.
    double total = kStateMinHeight;
    if (live) {
        // The sum has to match the steps y takes further down; a gap changed in one place alone
        // would push the group off centre. The signal block is counted with its reserved height of
        // 82 points rather than a measured one.
        total = lampHeight + kBlockSpacing + lineHeightPts + kBlockSpacing + programHeight + 24.0 + kMarqueeHeight +
                kBlockSpacing + 1.0;
        if (state_.showsSignal)
            total += kBlockSpacing + kSignalMinHeight;
    }
    // Centres the group in the area: with 800 points of room and a group of 600 it starts 100
    // below areaTop. A group taller than the area starts at areaTop and runs over at the bottom,
    // so it never covers the lettering.
    double y = areaTop + std::max(0.0, (areaBottom - areaTop - total) / 2.0);
    stateRect_ = QRectF(left, y, width, total);

    if (live) {
        double x = left;
        for (const FrontPanelLamp &l : state_.zoneLamps) {
            const double w = textWidth(lamp, l.text);
            zoneLampRects_ << QRectF(x, y, w, lampHeight);
            x += w + kLampSpacing;
        }
        // Function lamps are set from the right margin inwards, last one first. With widths 100
        // and 80 the second lamp starts at 1436 - 80 = 1356 and the first at 1356 - 28 - 100 =
        // 1228. Prepending restores the order of state_.functionLamps, on which painting by index
        // relies.
        double rx = left + width;
        QList<QRectF> reversed;
        for (qsizetype i = state_.functionLamps.size() - 1; i >= 0; --i) {
            const double w = textWidth(lamp, state_.functionLamps[i].text);
            reversed.prepend(QRectF(rx - w, y, w, lampHeight));
            rx -= w + kLampSpacing;
        }
        functionLampRects_ = reversed;
        y += lampHeight + kBlockSpacing;
        lineRect_ = QRectF(left, y, width, lineHeightPts);
        const QFont volume = canvasFont(kVolume, this);
        // The volume takes the width it needs, up to 60 percent of the line, and the input name
        // gets the rest less a gap. At the limit that is 801.6 points for the volume and 1336 -
        // 801.6 - 48 = 486.4 for the name.
        const double volumeWidth = std::min(width * 0.6, textWidth(volume, state_.volumeText));
        volumeRect_ = QRectF(left + width - volumeWidth, y, volumeWidth, lineHeightPts);
        inputRect_ = QRectF(left, y, std::max(0.0, width - volumeWidth - kBlockSpacing), lineHeightPts);
        y += lineHeightPts + kBlockSpacing;
        programRect_ = QRectF(left, y, width, programHeight);
        y += programHeight + 24.0;
        marquee_->setCanvasRect(QRectF(left, y, width, kMarqueeHeight));
        y += kMarqueeHeight + kBlockSpacing;
        ruleRect_ = QRectF(left, y, width, 1.0);
        y += 1.0 + kBlockSpacing;
        if (state_.showsSignal) {
            double fx = left;
            for (const FrontPanelLamp &l : state_.formatLamps) {
                const double w = textWidth(lamp, l.text);
                formatLampRects_ << QRectF(fx, y, w, lampHeight);
                fx += w + kFormatLampSpacing;
            }
            // fx already includes the gap after the last lamp, so the rate has the rest of the row
            // up to the right margin.
            rateRect_ = QRectF(fx, y, left + width - fx, lampHeight);
            formatRect_ = QRectF(left, y + lampHeight + 24.0, width, formatHeight);
        }
    }
    marquee_->setVisible(live);
    // An empty text outside live mode keeps an old track from staying in the hidden marquee.
    marquee_->setText(live ? state_.trackText : QString());

    // Screen-reader elements: each lamp, the input-and-volume line, the program, the state word.
    const QList<FrontPanelLamp> lamps = live ? state_.zoneLamps + state_.functionLamps + (state_.showsSignal ? state_.formatLamps : QList<FrontPanelLamp>()) : QList<FrontPanelLamp>();
    // The order must be that of lamps above: zone, function, format. The format rectangles exist
    // under the same condition as the format lamps, so both lists have equal length.
    const QList<QRectF> rects = zoneLampRects_ + functionLampRects_ + formatLampRects_;
    // Existing elements are reused and the list grows or shrinks at its end, so a lamp that merely
    // goes on or off keeps its widget and just gets a new name.
    while (lampAreas_.size() > lamps.size())
        delete lampAreas_.takeLast();
    while (lampAreas_.size() < lamps.size()) {
        auto *area = new ReadableArea(this);
        // A child created after its parent is on screen stays hidden until it is shown explicitly.
        area->show();
        lampAreas_ << area;
    }
    for (qsizetype i = 0; i < lamps.size(); ++i) {
        lampAreas_[i]->setAccessibleName(lamps[i].accessibleLabel());
        static_cast<ReadableArea *>(lampAreas_[i])->setCanvasRect(rects.value(i));
    }
    static_cast<ReadableArea *>(lineArea_)->setCanvasRect(lineRect_);
    lineArea_->setAccessibleName(state_.lineLabel());
    // The line and program elements alternate with the state element, so a screen reader does not
    // meet rectangles left from the other mode.
    lineArea_->setVisible(live);
    static_cast<ReadableArea *>(programArea_)->setCanvasRect(programRect_);
    programArea_->setAccessibleName(state_.programText);
    programArea_->setVisible(live);
    static_cast<ReadableArea *>(stateArea_)->setCanvasRect(stateRect_);
    stateArea_->setAccessibleName(state_.stateWord());
    stateArea_->setVisible(!live);
    applyScale(canvasScale());
    // A screen reader meets the elements as the eye does: top to bottom, each row left to right.
    stackInReadingOrder(*this, [](const QWidget &w) {
        const auto *item = dynamic_cast<const CanvasItem *>(&w);
        // A child that is no CanvasItem has no canvas rectangle, so its widget geometry stands in.
        return item ? item->canvasRect() : QRectF(w.geometry());
    });
}

void FrontPanelDisplayView::paintLamp(QPainter &painter, const QRectF &rect, const FrontPanelLamp &lamp) const
{
    QColor colour = panelAmberLit();
    // An unlit lamp stays faintly readable at 15 percent and gets no glow, as on a display whose
    // segments are off.
    colour.setAlphaF(lamp.lit ? 1.0f : 0.15f);
    drawGlowingText(painter, rect.adjusted(0, 0, 4, 0), Qt::AlignLeft | Qt::AlignVCenter, lamp.text,
                    canvasFont(kLamp, painter.device()), colour, lamp.lit ? amber(0.5) : QColor(Qt::transparent), kLampGlow);
}

void FrontPanelDisplayView::paintGlass(QPainter &painter) const
{
    const QRectF all(QPointF(0, 0), kCanvasSize);
    QLinearGradient glass(all.topLeft(), all.bottomRight());
    glass.setColorAt(0.0, whiteLevel(0.035));
    glass.setColorAt(0.5, Qt::black);
    glass.setColorAt(1.0, whiteLevel(0.018));
    painter.fillRect(all, glass);
    painter.setPen(QPen(amber(0.12), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The extra half point puts the one-point stroke between 34 and 35 points from the edge
    // instead of across two points.
    const QRectF bezel = all.adjusted(kBezelInset + 0.5, kBezelInset + 0.5, -kBezelInset - 0.5, -kBezelInset - 0.5);
    painter.drawRoundedRect(bezel, 24.0, 24.0);
    // arrange starts the blocks below this same height, so both must measure kLettering alike.
    const QRectF lettering(kSide, kTopBottom, kCanvasSize.width() - 2 * kSide, lineHeight(canvasFont(kLettering, this)));
    painter.setPen(amber(0.22));
    // Fonts for drawing are made for the painter's device, which may be the kept layer rather than
    // this widget.
    painter.setFont(canvasFont(kLettering, painter.device()));
    painter.drawText(lettering, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("YAMAHA"));
    painter.setFont(canvasFont(kLetteringSeries, painter.device()));
    painter.drawText(lettering, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("AVENTAGE"));
}

void FrontPanelDisplayView::paintCanvas(QPainter &painter)
{
    // Glass, bezel and lettering do not change: painted once, then kept.
    glass_.draw(painter, QRectF(QPointF(0, 0), kCanvasSize), QStringLiteral("glass"),
                [this](QPainter &p) { paintGlass(p); });

    // Outside live mode arrange leaves the line, program and rule rectangles as they were, so
    // nothing below may be painted from them.
    if (state_.mode != FrontPanelState::Mode::live) {
        painter.setFont(canvasFont(kStateWord, painter.device()));
        painter.setPen(amber(0.15));
        painter.drawText(stateRect_, Qt::AlignCenter, state_.stateWord());
        return;
    }
    // Each block is painted only where the paint reaches it (with its glow): the track line's
    // every frame repaints its own strip of the display and nothing else.
    for (qsizetype i = 0; i < zoneLampRects_.size(); ++i)
        if (isExposed(zoneLampRects_[i], kLampGlowMargin))
            paintLamp(painter, zoneLampRects_[i], state_.zoneLamps[i]);
    for (qsizetype i = 0; i < functionLampRects_.size(); ++i)
        if (isExposed(functionLampRects_[i], kLampGlowMargin))
            paintLamp(painter, functionLampRects_[i], state_.functionLamps[i]);
    if (isExposed(lineRect_, kLineGlowMargin))
        paintInputAndVolume(painter);
    if (isExposed(programRect_, kProgramGlowMargin)) {
        const auto [program, programText] =
            fittedLine(canvasFont(kProgram, painter.device()), state_.programText, programRect_.width(), 0.6);
        drawGlowingText(painter, programRect_, Qt::AlignLeft | Qt::AlignVCenter, programText, program, panelAmber(),
                        amber(0.25), kProgramGlow);
    }
    painter.fillRect(ruleRect_, amber(0.1));

    // The signal block: its lamps and rate on one row, the format line under them.
    if (!state_.showsSignal || !isExposed(rateRect_.united(formatRect_), kLampGlowMargin))
        return;
    // The test above covers the lamps too: formatRect_ starts at the left margin and rateRect_ at
    // the top of the row, so their union encloses the block.
    for (qsizetype i = 0; i < formatLampRects_.size(); ++i)
        paintLamp(painter, formatLampRects_[i], state_.formatLamps[i]);
    painter.setFont(canvasFont(kRate, painter.device()));
    painter.setPen(panelAmber());
    painter.drawText(rateRect_, Qt::AlignRight | Qt::AlignVCenter, state_.rateAndDepthText);
    // Without a known format this line is empty, while the lamps and the rate are still drawn.
    const auto [formatFont, formatText] = fittedLine(canvasFont(kFormat, painter.device()),
                                                     state_.formatText.value_or(QString()), formatRect_.width(), 0.5);
    painter.setFont(formatFont);
    painter.setPen(amber(0.6));
    painter.drawText(formatRect_, Qt::AlignLeft | Qt::AlignVCenter, formatText);
}

void FrontPanelDisplayView::paintInputAndVolume(QPainter &painter) const
{
    // Input and volume on one baseline, glowing.
    const auto [input, inputText] = inputLine(painter.device());
    // The volume may shrink to 40 percent but is not cut, since a shortened number would mislead.
    const QFont volume = fittedFont(canvasFont(kVolume, painter.device()), state_.volumeText, volumeRect_.width(), 0.4);
    // The baseline comes from the input font at full size, so it stays put when a long name is
    // shrunk.
    const double baseline = lineRect_.top() + QFontMetricsF(canvasFont(kInput, painter.device())).ascent();
    // Text is drawn from the top of its rectangle, so the top is set one ascent above the
    // baseline. If the full font rises 90 points and a shrunk one 45, the shrunk text starts 45
    // points lower and both stand on the same line. The 4 extra points of width are counted in
    // kLineGlowMargin.
    const auto atBaseline = [&](const QRectF &r, const QFont &f) {
        return QRectF(r.left(), baseline - QFontMetricsF(f).ascent(), r.width() + 4, QFontMetricsF(f).height());
    };
    drawGlowingText(painter, atBaseline(inputRect_, input), Qt::AlignLeft | Qt::AlignTop, inputText, input,
                    panelAmberLit(), amber(0.35), kLineGlow);
    // volumeRect_ was made as wide as the text and ends at the right margin, so left alignment
    // still brings the volume there.
    drawGlowingText(painter, atBaseline(volumeRect_, volume), Qt::AlignLeft | Qt::AlignTop, state_.volumeText, volume,
                    panelAmberLit(), amber(0.35), kLineGlow);
}

} // namespace tw
