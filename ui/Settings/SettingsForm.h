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
// Secondary text on the widget's background: fainter than its text, at least 4.5:1 against the
// background (readable small text on a light or a dark form).
QColor secondaryTextColour(const QWidget &widget);
// The contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

} // namespace tw
