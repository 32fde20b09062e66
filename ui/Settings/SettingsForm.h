#pragma once
// Pieces the settings form's sections share: the small secondary text below a section's rows.
#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace tw {

// A plain-text, wrapping, selectable label in the footnote size, in the secondary colour.
QLabel *footnoteLabel(QWidget *parent, const QString &name = {});
// Sets a footnote label's text colour (red for errors, green for a running server).
void setTextColour(QLabel &label, const QColor &colour);
QColor secondaryTextColour(const QWidget &widget);
// A tooltip that shows text as written, markup and all.
QString plainToolTip(const QString &text);

} // namespace tw
