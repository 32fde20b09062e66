#include "ui/Faceplate/VolumeSection.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/KnobControl.h"
#include "ui/Controls/PanelColors.h"
#include "ui/StoreWatch.h"

static_assert(tw::VolumeSection::kSideMargin == tw::KnobControl::kRingMargin);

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
} // namespace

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
    knob_->onChange = [this](double dB) { return model_.setVolume(dB); };
    knob_->centre = [this](QPainter &painter, const QRectF &square) { paintReadout(painter, square); };
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void VolumeSection::refresh()
{
    VolumeSectionState next = model_.state();
    knob_->setRange(next.range);
    knob_->setValue(next.knobValue);
    knob_->setDimmed(!next.on);
    knob_->setEnabled(next.scale.has_value());
    knob_->setAccessibleTexts(QStringLiteral("Volume"), next.accessibilityValue());
    if (next == state_)
        return;
    // The section paints its title and the cap caption; everything else is the knob's, so a
    // new volume repaints the knob alone.
    const bool captionChanged = next.capCaption() != state_.capCaption();
    state_ = std::move(next);
    knob_->update();
    if (captionChanged)
        update();
}

void VolumeSection::paintCanvas(QPainter &painter)
{
    const double w = canvasSize().width();
    const QRectF title(0, 0, w, kSectionTitleHeight);
    if (isExposed(title))
        drawSectionTitle(painter, title, QStringLiteral("Volume"), Qt::AlignHCenter | Qt::AlignTop);
    const QRectF cap(0, kKnobTop + VolumeSectionModel::kKnobSize + kSpacing, w, kCapHeight);
    if (!isExposed(cap))
        return;
    painter.setFont(canvasFont(kCap, painter.device()));
    painter.setPen(panelLabelTertiary());
    painter.drawText(cap, Qt::AlignHCenter | Qt::AlignTop, state_.capCaption());
}

void VolumeSection::paintReadout(QPainter &painter, const QRectF &square) const
{
    painter.save();
    painter.setOpacity(state_.on ? 1.0 : 0.5);
    QColor glow = state_.tint;
    glow.setAlphaF(0.4f);
    const QFont number = canvasFont(kNumber, painter.device());
    const QFont unit = canvasFont(kUnit, painter.device());
    const QFont muted = canvasFont(kMuted, painter.device());
    const QString numberText = state_.readoutNumber();
    const QString unitText = QStringLiteral("dB");
    const QFontMetricsF numberMetrics(number);
    const QFontMetricsF unitMetrics(unit);
    const double numberWidth = numberMetrics.horizontalAdvance(numberText);
    const double unitWidth = unitMetrics.horizontalAdvance(unitText);
    const double rowWidth = numberWidth + kUnitSpacing + unitWidth;
    const double rowHeight = numberMetrics.height();
    const double mutedHeight = state_.muted ? kReadoutSpacing + QFontMetricsF(muted).height() : 0.0;
    const double top = square.center().y() - (rowHeight + mutedHeight) / 2.0;
    const double left = square.center().x() - rowWidth / 2.0;
    const double baseline = top + numberMetrics.ascent();
    // Number and unit share the first baseline.
    const QRectF numberRect(left, top, numberWidth, rowHeight);
    const QRectF unitRect(left + numberWidth + kUnitSpacing, baseline - unitMetrics.ascent(), unitWidth,
                          unitMetrics.height());
    drawGlowingText(painter, numberRect, Qt::AlignLeft | Qt::AlignTop, numberText, number, state_.tint, glow,
                    kGlowRadius);
    drawGlowingText(painter, unitRect, Qt::AlignLeft | Qt::AlignTop, unitText, unit, state_.tint, glow,
                    kGlowRadius);
    if (state_.muted) {
        const QRectF mutedRect(square.left(), top + rowHeight + kReadoutSpacing, square.width(),
                               QFontMetricsF(muted).height());
        drawGlowingText(painter, mutedRect, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("MUTED"), muted,
                        state_.tint, glow, kGlowRadius);
    }
    painter.restore();
}

} // namespace tw
