#pragma once
// The machined knob: shadow disc, knurled ring with its radial ticks, conic body, highlight,
// bevel and the glowing amber pointer. The five still layers are rendered once per size and
// device scale; only the pointer is drawn on every paint.
class QPainter;
class QRectF;

namespace tw {

// Paints the knob into square (canvas points); fraction 0...1 turns the pointer.
void paintKnobFace(QPainter &painter, const QRectF &square, double fraction, bool dimmed);

} // namespace tw
