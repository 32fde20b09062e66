#pragma once
// Where everything lies on the faceplate's fixed 1536 x 1024 point canvas, and how the canvas
// is scaled into a window: uniformly, as large as fits, centred.
#include <QRectF>
#include <QSizeF>

namespace tw {

inline constexpr QSizeF kCanvasSize{1536.0, 1024.0};

// s = min(H / 1024, W / 1536) for a content area of W x H.
double canvasScaleFor(QSizeF area);
// The scaled canvas's frame in the content area: (1536 s) x (1024 s), centred.
QRectF canvasFrameFor(QSizeF area);

// The faceplate's blocks, in canvas points. Rectangles of knobs and round buttons are the
// controls' visual frames; the controls add their own margins around them.
struct FaceplateLayout {
    QRectF header;         // brand group and model block
    QRectF nowPlaying;
    QRectF signalStrip;
    QRectF volumeSection;  // the section's widget rectangle
    QRectF powerMuteColumn;
    QRectF topDivider;
    QRectF inputCaption;
    QRectF inputRow;
    QRectF inputDivider;   // vertical, between the input row and the zone switch
    QRectF zoneSwitch;
    QRectF bottomDivider;
    QRectF soundModeRow;   // empty when the zone has no sound programs
    QRectF soundDivider;   // vertical; empty with the sound-mode row
    QRectF soundPanel;
    QRectF footer;
};

FaceplateLayout faceplateLayout(bool showsSoundModes);

} // namespace tw
