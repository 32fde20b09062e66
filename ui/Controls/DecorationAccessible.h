#pragma once
// A widget that only decorates (a cover picture beside its title): a screen reader meets it as
// an unnamed image that is neither visible nor showing, and so passes over it.
class QWidget;

namespace tw {

// Call before the widget is shown (its screen-reader view is made once).
void markAsDecoration(QWidget &widget);

} // namespace tw
