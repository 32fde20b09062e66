#pragma once
// Keyboard focus in reading order: Tab moves through a window's controls the way the eye reads
// it (section by section, each top to bottom in rows, a row left to right), computed from where
// the controls are each time, so the order stays the same however often buttons are rebuilt.
#include <QList>

class QWidget;

namespace tw {

// The focus stops under root (shown, enabled, taking Tab focus), in reading order.
QList<QWidget *> readingOrder(const QWidget &root);

// Moves the focus to the stop after (or before) the focused one under root, round from the end
// to the start; false when root has no stops. For a view's focusNextPrevChild.
bool focusInReadingOrder(QWidget &root, bool next);

} // namespace tw
