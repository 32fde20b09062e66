#pragma once
// A faceplate button that opens a menu ("More inputs", "All sound programs"), as a screen
// reader meets it: a menu button whose child is its menu, so the menu's items can be found
// and chosen from the accessibility tree although the menu itself is a popup.
namespace tw {

// Installs the accessibility factory for menu buttons (once per process).
void installMenuButtonAccessibility();

} // namespace tw
