/*
 * Lays out and drives the power and mute buttons, with a painted caption under the second. Clicks
 * go to the model, and the faces change in refresh(), which the store watch calls. All positions
 * derive from one chain of constants, so a changed diameter moves what lies below it.
 */
#include "ui/Faceplate/PowerMuteColumn.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/RoundButton.h"
#include "ui/StoreWatch.h"

// The header repeats the margin as its own number to avoid including RoundButton.h; this stops the
// two drifting apart.
static_assert(tw::PowerMuteColumn::kSideMargin == tw::RoundButton::kMargin);

#include <QPainter>

namespace tw {
namespace {
constexpr double kPowerDiameter = 104.0;
constexpr double kMuteDiameter = 80.0;
constexpr double kColumnSpacing = 40.0;
constexpr double kCaptionSpacing = 12.0;
// 104 plus a margin of 12 on both sides gives 128.
constexpr double kWidth = kPowerDiameter + 2 * RoundButton::kMargin;
constexpr double kPowerTop = RoundButton::kMargin; // room for the rim and shadow above
// 12 + 104 + 40 puts the mute face at 156, and the caption then starts at 156 + 80 + 12 = 248.
constexpr double kMuteTop = kPowerTop + kPowerDiameter + kColumnSpacing;
constexpr double kCaptionTop = kMuteTop + kMuteDiameter + kCaptionSpacing;
} // namespace

QSizeF PowerMuteColumn::canvasSizeHint()
{
    return {kWidth, kCaptionTop + kSectionTitleHeight + RoundButton::kMargin};
}

PowerMuteColumn::PowerMuteColumn(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), model_(store), power_(new RoundButton(this)), mute_(new RoundButton(this))
{
    setObjectName(QStringLiteral("powerMuteColumn"));
    power_->setObjectName(QStringLiteral("powerButton"));
    mute_->setObjectName(QStringLiteral("muteButton"));
    power_->setSymbol(QStringLiteral("power"));
    power_->placeFace(QPointF(RoundButton::kMargin, kPowerTop), kPowerDiameter);
    // Centres the smaller face under the larger: (128 - 80) / 2 = 24, so both centres lie at x =
    // 64.
    mute_->placeFace(QPointF((kWidth - kMuteDiameter) / 2, kMuteTop), kMuteDiameter);
    connect(power_, &QAbstractButton::clicked, this, [this] { model_.togglePower(); });
    connect(mute_, &QAbstractButton::clicked, this, [this] { model_.toggleMute(); });
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void PowerMuteColumn::refresh()
{
    const VolumeSectionState s = model_.state();
    power_->setLit(s.on);
    power_->setAccessibleName(s.powerLabel());
    mute_->setLit(s.muted);
    mute_->setSymbol(s.muteSymbol());
    mute_->setAccessibleName(s.muteLabel());
}

void PowerMuteColumn::paintCanvas(QPainter &painter)
{
    drawSectionTitle(painter, QRectF(0, kCaptionTop, canvasSize().width(), kSectionTitleHeight),
                     QStringLiteral("Mute"), Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace tw
