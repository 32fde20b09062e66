#pragma once
// Tooltips of text from outside (receiver, zone, input and scene names, messages): shown as
// written, markup and all, and read by a screen reader as the same plain text.
#include <QString>

class QWidget;

namespace tw {

// A tooltip that shows text as written, markup and all.
QString plainToolTip(const QString &text);

// Gives widget text as its tooltip and as its accessible description (a screen reader would
// otherwise read the tooltip's markup), unless the widget describes itself otherwise. Empty
// text clears both.
void setPlainToolTip(QWidget &widget, const QString &text);

} // namespace tw
