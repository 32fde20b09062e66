#pragma once
// Keyboard focus as every control shows it: a ring kFocusRingWidth wide in focusRingColour()
// whose inner edge lies on the control's outline, its corners following the outline's. Nothing
// else of the control changes with focus.
//
// Faceplate controls keep room around their bodies and paint the ring themselves. A control
// that is drawn to the edges of its widget (a capsule, a row, a slider, a field) has no room
// outside itself: for it, a frame laid over its neighbours draws the ring while it has focus.
#include <QMarginsF>
#include <QRectF>

class QPainter;
class QWidget;

namespace tw {

// The ring around body; radius is the body's corner radius, negative for a capsule (half the
// shorter side, so a square body gives a circle).
void paintFocusRing(QPainter &painter, const QRectF &body, double radius);

// Shows the ring around control while it has the keyboard focus. Its outline is the widget's
// rectangle grown by outset (a text field whose frame is drawn around it by its owner), with
// corners of radius (negative: a capsule). Calling it again changes the outline.
void showFocusRingAround(QWidget &control, double radius, const QMarginsF &outset = {});
// The same, with outline's rectangle as the outline: the frame that outline draws around the
// control (a search field's rounded box around its text).
void showFocusRingAround(QWidget &control, double radius, QWidget &outline);

} // namespace tw
