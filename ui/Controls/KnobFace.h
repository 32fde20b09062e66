#pragma once
// The machined knob: shadow disc, knurled ring with its radial ticks, conic body, highlight,
// bevel and the glowing amber pointer. The five still layers are kept as a picture between
// paints; only the pointer is drawn on every paint.
class QPainter;
class QRectF;

namespace tw {

class PixelLayer;

// Paints the knob into square (canvas points); fraction 0...1 turns the pointer. still keeps
// the still layers of this knob.
void paintKnobFace(QPainter &painter, PixelLayer &still, const QRectF &square, double fraction, bool dimmed);
// Where the pointer at fraction paints, with its glow (canvas points, as square): the part of
// the knob a new value repaints.
QRectF knobPointerReach(const QRectF &square, double fraction);

} // namespace tw
