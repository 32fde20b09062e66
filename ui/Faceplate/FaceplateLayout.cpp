/*
 * Works out where the faceplate's parts lie on its fixed canvas, and how that canvas is scaled and
 * centred in a given area. faceplateLayout goes down the canvas, starting each row from the bottom
 * of what lies above it, while the footer is measured up from the canvas's lower edge. In the main
 * and input rows the parts of fixed size are placed from the right, and the now-playing panel and
 * the input row take the width that remains. Results are in canvas units, so the scale plays no
 * part in them.
 */
#include "ui/Faceplate/FaceplateLayout.h"

#include "ui/Faceplate/InputRow.h"
#include "ui/Faceplate/PowerMuteColumn.h"
#include "ui/Faceplate/SoundModeRow.h"
#include "ui/Faceplate/SoundPanel.h"
#include "ui/Faceplate/VolumeSection.h"
#include "ui/Faceplate/ZoneSwitch.h"

#include <algorithm>

namespace tw {
namespace {
constexpr double kSide = 40.0;          // leading and trailing padding of the rows
constexpr double kHeaderTop = 26.0;
constexpr double kHeaderHeight = 57.0;  // brand group: 14 padding + its 43-point row
constexpr double kMainRowTop = 8.0;
constexpr double kMainRowBottom = 94.0;
constexpr double kMainSpacing = 34.0;
constexpr double kPowerLeading = 8.0;
constexpr double kNowPlayingHeight = 290.0;
constexpr double kStripHeight = 52.0;
constexpr double kStripGap = 12.0;
constexpr double kDivider = 2.0;
constexpr double kInputPadding = 18.0;
constexpr double kInputSpacing = 14.0;
constexpr double kInputRowSpacing = 30.0;
constexpr double kInputDividerHeight = 90.0;
constexpr double kSoundTop = 26.0;
constexpr double kSoundDividerHeight = 220.0;
constexpr double kFooterSide = 44.0;
constexpr double kFooterBottom = 20.0;
constexpr double kFooterHeight = 24.0;
} // namespace

double canvasScaleFor(QSizeF area)
{
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes; the
    // scale is then 0.
    if (!(area.width() > 0) || !(area.height() > 0))
        return 0.0;
    // The smaller ratio wins, so the whole canvas fits. For an area of 1920 x 1080 and a canvas of
    // 1536 x 1024 these are 1.0547 and 1.25; the frame becomes 1620 x 1080, with 150 free on the
    // left and right.
    return std::min(area.height() / kCanvasSize.height(), area.width() / kCanvasSize.width());
}

QRectF canvasFrameFor(QSizeF area)
{
    const double s = canvasScaleFor(area);
    const QSizeF size = kCanvasSize * s;
    return QRectF(QPointF((area.width() - size.width()) / 2.0, (area.height() - size.height()) / 2.0), size);
}

FaceplateLayout faceplateLayout(bool showsSoundModes)
{
    FaceplateLayout l;
    const double width = kCanvasSize.width() - 2 * kSide;
    const double right = kCanvasSize.width() - kSide;
    l.header = QRectF(kSide, kHeaderTop, width, kHeaderHeight);

    // Main row: now playing, volume, power and mute, vertically centred.
    const QSizeF volume = VolumeSection::canvasSizeHint();
    const QSizeF power = PowerMuteColumn::canvasSizeHint();
    const double rowTop = l.header.bottom() + kMainRowTop;
    // The tallest part sets the row's height, and the three parts share one centre line, so a
    // change in one part's height cannot push them out of line.
    const double rowHeight = std::max({kNowPlayingHeight, volume.height(), power.height()});
    const double centreY = rowTop + rowHeight / 2.0;
    l.powerMuteColumn = QRectF(QPointF(right - power.width(), centreY - power.height() / 2.0), power);
    // Adding the side margin back makes the spacing run between the parts' inner edges, here 8 +
    // 34 = 42, and not between their rectangles, which may therefore lie closer together. The
    // volume section and the now-playing edge below do the same.
    const double volumeRight = l.powerMuteColumn.left() - kPowerLeading - kMainSpacing + PowerMuteColumn::kSideMargin;
    l.volumeSection = QRectF(QPointF(volumeRight - volume.width() + VolumeSection::kSideMargin,
                                     centreY - volume.height() / 2.0), volume);
    const double nowPlayingRight = l.volumeSection.left() + VolumeSection::kSideMargin - kMainSpacing;
    l.nowPlaying = QRectF(kSide, centreY - kNowPlayingHeight / 2.0, nowPlayingRight - kSide, kNowPlayingHeight);
    // The strip lies in the 94 units kept free under the row: gap and strip take 12 + 52 = 64,
    // which leaves at least 30 above the divider.
    l.signalStrip = QRectF(l.nowPlaying.left(), l.nowPlaying.bottom() + kStripGap, l.nowPlaying.width(), kStripHeight);
    l.topDivider = QRectF(0, rowTop + rowHeight + kMainRowBottom, kCanvasSize.width(), kDivider);

    // Input section: caption, then input row, divider and zone switch.
    l.inputCaption = QRectF(kSide, l.topDivider.bottom() + kInputPadding, width, 16.0);
    const double inputTop = l.inputCaption.bottom() + kInputSpacing;
    const double inputHeight = InputRow::kCanvasHeight;
    const double inputCentre = inputTop + inputHeight / 2.0;
    const QSizeF zone = ZoneSwitch::canvasSizeHint();
    l.zoneSwitch = QRectF(QPointF(right - zone.width(), inputCentre - zone.height() / 2.0), zone);
    l.inputDivider = QRectF(l.zoneSwitch.left() - kInputRowSpacing - kDivider,
                            inputCentre - kInputDividerHeight / 2.0, kDivider, kInputDividerHeight);
    l.inputRow = QRectF(kSide, inputTop, l.inputDivider.left() - kInputRowSpacing - kSide, inputHeight);
    l.bottomDivider = QRectF(0, inputTop + inputHeight + kInputPadding, kCanvasSize.width(), kDivider);

    // Sound row: sound modes and a divider when the zone has programs, then the sound panel.
    const double soundTop = l.bottomDivider.bottom() + kSoundTop;
    const double panelHeight = SoundPanel::kCanvasHeight;
    if (showsSoundModes) {
        // On a canvas 1536 wide, half is (1456 - 68 - 2) / 2 = 693: the modes span 40 to 733, the
        // divider 767 to 769 and the panel 803 to 1496, which is the right padding edge.
        const double half = (width - 2 * kMainSpacing - kDivider) / 2.0;
        l.soundModeRow = QRectF(kSide, soundTop, half, SoundModeRow::kCanvasHeight);
        l.soundDivider = QRectF(l.soundModeRow.right() + kMainSpacing, soundTop, kDivider, kSoundDividerHeight);
        l.soundPanel = QRectF(l.soundDivider.right() + kMainSpacing, soundTop, half, panelHeight);
    } else {
        // soundModeRow and soundDivider stay null rectangles on this path, so users of the layout
        // must check the flag before they use them.
        l.soundPanel = QRectF(kSide, soundTop, width, panelHeight);
    }

    // Set on both paths and never empty, which Faceplate relies on to tell a finished layout from
    // a default one.
    l.footer = QRectF(kFooterSide, kCanvasSize.height() - kFooterBottom - kFooterHeight,
                      kCanvasSize.width() - 2 * kFooterSide, kFooterHeight);
    return l;
}

} // namespace tw
