#pragma once
// Panels that a screen reader meets as one named group of controls (the now-playing panel).
namespace tw {

// Installs the accessibility factory for grouping panels (once per process).
void installPanelGroupAccessibility();

} // namespace tw
