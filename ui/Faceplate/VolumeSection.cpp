/*
 * Lays out and paints the volume block around a child knob, and keeps both in step with the store.
 * A store change runs refresh(), which updates the knob, compares the new state with state_ and
 * repaints only the areas that differ. The knob calls back into this class to draw the readout in
 * its centre, so the readout is painted on the knob, not on the section. readout() serves both
 * painting and repaint areas, which keeps the two in agreement.
 */
#include "ui/Faceplate/VolumeSection.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/KnobControl.h"
#include "ui/Controls/PanelColors.h"
#include "ui/StoreWatch.h"

// The header states the margin without including the knob's; the build stops here if the two drift
// apart.
static_assert(tw::VolumeSection::kSideMargin == tw::KnobControl::kRingMargin);

#include <QGuiApplication>
#include <QPainter>

namespace tw {
namespace {
constexpr double kSpacing = 14.0;
constexpr double kCapHeight = 14.0;
constexpr double kWidth = VolumeSectionModel::kKnobSize + 2 * KnobControl::kRingMargin;
constexpr double kKnobTop = kSectionTitleHeight + kSpacing;
const TextStyle kNumber{36.0, QFont::Medium};
const TextStyle kUnit{24.0, QFont::Medium};
const TextStyle kMuted{13.0, QFont::DemiBold, 1.5};
const TextStyle kCap{11.0, QFont::Normal};
constexpr double kReadoutSpacing = 2.0;
constexpr double kUnitSpacing = 4.0;
constexpr double kGlowRadius = 6.0;
// How far the readout paints beyond its texts: the glow, and a pixel's rounding.
constexpr double kReadoutGlowReach = 2 * kGlowRadius + 1.0;
} // namespace

// Adds up the column from the top: title, 14 spacing, knob, 14 spacing and 14 caption, so 42
// points beyond title and knob. paintCanvas() places the caption by the same sums, so change both
// together.
QSizeF VolumeSection::canvasSizeHint()
{
    return {kWidth, kKnobTop + VolumeSectionModel::kKnobSize + kSpacing + kCapHeight};
}

VolumeSection::VolumeSection(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), model_(store), knob_(new KnobControl(this))
{
    setObjectName(QStringLiteral("volumeSection"));
    knob_->setObjectName(QStringLiteral("volumeKnob"));
    knob_->placeKnob(QPointF(KnobControl::kRingMargin, kKnobTop), VolumeSectionModel::kKnobSize);
    knob_->setDragTravel(VolumeSectionModel::kDragTravel);
    // The callback's result is the value the store holds after the change, for the knob to show.
    knob_->onChange = [this](double dB) { return model_.setVolume(dB); };
    knob_->centre = [this](QPainter &painter, const QRectF &square) { paintReadout(painter, square); };
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void VolumeSection::refresh()
{
    // The knob gets its settings before the comparison below, so it is brought back to the store's
    // values even when the state is unchanged.
    VolumeSectionState next = model_.state();
    knob_->setRange(next.range);
    knob_->setValue(next.knobValue);
    knob_->setDimmed(!next.on);
    knob_->setEnabled(next.scale.has_value());
    knob_->setAccessibleTexts(QStringLiteral("Volume"), next.accessibilityValue(), next.reading());
    if (next == state_)
        return;
    // The section paints its title and the cap caption, the knob everything else: its face
    // and pointer (which its own setters repaint) and the readout. A new volume repaints the
    // readout where it was and where it is now, and nothing more.
    const bool captionChanged = next.cap != state_.cap;
    const bool lookChanged = next.on != state_.on || next.tint != state_.tint;
    const bool readoutChanged = next.volume != state_.volume || next.muted != state_.muted;
    // readout() lays out state_, so this call must come before the move to cover the old text.
    // Going from "-10.0" to "-9.5" narrows the row, and the old area is the wider one.
    if (readoutChanged && !lookChanged)
        knob_->updateCanvasArea(readout(knob_->square(), knob_).reach);
    // next is moved from here, so the change flags have to be worked out above.
    state_ = std::move(next);
    if (lookChanged)
        knob_->update();
    else if (readoutChanged)
        knob_->updateCanvasArea(readout(knob_->square(), knob_).reach);
    if (captionChanged)
        update();
}

void VolumeSection::paintCanvas(QPainter &painter)
{
    const double w = canvasSize().width();
    const QRectF title(0, 0, w, kSectionTitleHeight);
    // Title and caption are each skipped when outside the exposed area, so a partial repaint draws
    // only what it touches.
    if (isExposed(title))
        drawSectionTitle(painter, title, QStringLiteral("Volume"), Qt::AlignHCenter | Qt::AlignTop);
    const QRectF cap(0, kKnobTop + VolumeSectionModel::kKnobSize + kSpacing, w, kCapHeight);
    if (!isExposed(cap))
        return;
    painter.setFont(canvasFont(kCap, painter.device()));
    painter.setPen(panelLabelTertiary());
    painter.drawText(cap, Qt::AlignHCenter | Qt::AlignTop, state_.capCaption());
}

// Keeps one set of fonts and metrics, keyed by resolution and application font. The returned
// reference holds its contents until a call with a different key replaces the set.
VolumeSection::ReadoutFonts &VolumeSection::readoutFonts(const QPaintDevice *device) const
{
    // No device is keyed as resolution 0.
    const double dpi = device ? device->logicalDpiY() : 0.0;
    const QFont base = QGuiApplication::font(); // the canvas fonts' family
    if (fonts_ && fonts_->dpi == dpi && fonts_->base == base)
        return *fonts_;
    ReadoutFonts f;
    f.dpi = dpi;
    f.base = base;
    f.number = canvasFont(kNumber, device);
    f.muted = canvasFont(kMuted, device);
    const QFont unit = canvasFont(kUnit, device);
    f.unit = KeptLine(QStringLiteral("dB"), unit);
    const QFontMetricsF numberMetrics(f.number);
    const QFontMetricsF unitMetrics(unit);
    f.rowHeight = numberMetrics.height();
    f.numberAscent = numberMetrics.ascent();
    f.unitAscent = unitMetrics.ascent();
    f.unitHeight = unitMetrics.height();
    f.mutedHeight = QFontMetricsF(f.muted).height();
    // Replacing the whole set also drops the number lines laid out in the former font.
    fonts_ = std::move(f);
    return *fonts_;
}

VolumeSection::Readout VolumeSection::readout(const QRectF &square, const QPaintDevice *device) const
{
    ReadoutFonts &f = readoutFonts(device);
    Readout r;
    const QString numberText = state_.readoutNumber();
    auto number = f.numbers.constFind(numberText);
    // Each number text is laid out once per font set and then reused.
    if (number == f.numbers.cend())
        number = f.numbers.insert(numberText, KeptLine(numberText, f.number));
    r.number = *number;
    const double numberWidth = r.number.width();
    const double rowWidth = numberWidth + kUnitSpacing + f.unit.width();
    const double mutedHeight = state_.muted ? kReadoutSpacing + f.mutedHeight : 0.0;
    // Centres the number row, with the MUTED line below it if shown. With a centre at 100 and a
    // row of 44, top is 78; a muted part of 18 moves it up to 69.
    const double top = square.center().y() - (f.rowHeight + mutedHeight) / 2.0;
    const double left = square.center().x() - rowWidth / 2.0;
    const double baseline = top + f.numberAscent;
    // Number and unit share the first baseline.
    r.numberRect = QRectF(left, top, numberWidth, f.rowHeight);
    // The unit's top is set back from the baseline by its own ascent: with a baseline at 113 and
    // an ascent of 23 it starts at 90.
    r.unitRect = QRectF(left + numberWidth + kUnitSpacing, baseline - f.unitAscent, f.unit.width(), f.unitHeight);
    r.reach = r.numberRect.united(r.unitRect);
    if (state_.muted) {
        // The line spans the whole square so that it can be centred, which widens reach to the
        // square as well.
        r.mutedRect = QRectF(square.left(), top + f.rowHeight + kReadoutSpacing, square.width(), f.mutedHeight);
        r.reach = r.reach.united(r.mutedRect);
    }
    // Grows the area by 13 points a side, twice the glow radius of 6 plus 1.
    r.reach.adjust(-kReadoutGlowReach, -kReadoutGlowReach, kReadoutGlowReach, kReadoutGlowReach);
    return r;
}

void VolumeSection::paintReadout(QPainter &painter, const QRectF &square) const
{
    const Readout r = readout(square, painter.device());
    // Same device as the call above, so this finds the font set that the layout was measured with.
    const ReadoutFonts &f = readoutFonts(painter.device());
    // The saved state keeps the dimmed opacity from carrying over to what the painter draws next.
    painter.save();
    painter.setOpacity(state_.on ? 1.0 : 0.5);
    QColor glow = state_.tint;
    glow.setAlphaF(0.4f);
    drawGlowingText(painter, r.numberRect, r.number, state_.tint, glow, kGlowRadius);
    drawGlowingText(painter, r.unitRect, f.unit, state_.tint, glow, kGlowRadius);
    if (state_.muted)
        drawGlowingText(painter, r.mutedRect, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("MUTED"), f.muted,
                        state_.tint, glow, kGlowRadius);
    painter.restore();
}

} // namespace tw
