#pragma once
// A menu no wider than the window it opens from, and moved left where needed to end where the
// window ends: items too long for that width end in "…" where they are drawn, while the items
// keep their whole texts (what a screen reader reads and what a choice acts on).
class QMenu;
class QWidget;

namespace tw {

// From now on menu opens at most as wide as owner's window is at that moment (and its screen),
// within the window's left and right edges.
void keepMenuWithinWindow(QMenu &menu, const QWidget &owner);

} // namespace tw
