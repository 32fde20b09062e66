#pragma once
// Keyboard focus in reading order: Tab moves through a window's controls the way the eye reads
// it (section by section, each top to bottom in rows, a row left to right), computed from where
// the controls are each time, so the order stays the same however often buttons are rebuilt.
#include <QList>
#include <QRectF>

#include <functional>

class QWidget;

namespace tw {

// The focus stops under root (shown, enabled, taking Tab focus), in reading order.
QList<QWidget *> readingOrder(const QWidget &root);

// Where a widget lies, for reading order: its geometry, or its place in a drawing's own units.
using PlaceOf = std::function<QRectF(const QWidget &)>;

// Puts parent's shown children in reading order (by where, else by their geometry) in its list
// of children, which is the order a screen reader finds them in, and their stacking order: for
// children that do not overlap.
void stackInReadingOrder(QWidget &parent, const PlaceOf &where = {});

// Moves the focus to the stop after (or before) the focused one under root, round from the end
// to the start; false when root has no stops. For a view's focusNextPrevChild.
bool focusInReadingOrder(QWidget &root, bool next);

} // namespace tw
