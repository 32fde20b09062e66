#pragma once
// A button that opens a menu ("More inputs", "All sound programs", "Add to Playlist"), as a
// screen reader meets it: a menu button whose child is its menu, so the menu's items can be
// found and chosen from the accessibility tree although the menu itself is a popup.
class QAbstractButton;
class QMenu;

namespace tw {

// Installs the accessibility factory for menu buttons (once per process).
void installMenuButtonAccessibility();

// Makes a plain button that pops up `menu` when pressed such a menu button; the menu must
// live as long as the button. Call it before the button gets an accessible name or is shown:
// either makes the screen-reader view of the button once for good.
void setAccessibleMenu(QAbstractButton &button, QMenu *menu);

} // namespace tw
