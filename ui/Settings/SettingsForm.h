#pragma once
// Pieces the settings form's sections share: the small secondary text below a section's rows.
#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace tw {

class ElidedLabel;

// A plain-text, wrapping, selectable label in the footnote size, in the secondary colour.
QLabel *footnoteLabel(QWidget *parent, const QString &name = {});
// The same text on one line that ends in "…" where its room ends (a screen reader reads it
// whole): for a line of which a list shows many, since a wrapping label's height must be
// worked out again for each layout of the list. colour: the secondary colour, when the caller
// has worked it out already for the place (the same for every line of a list).
ElidedLabel *footnoteLine(QWidget *parent, const QString &name = {}, const std::optional<QColor> &colour = std::nullopt);
// Sets a footnote label's text colour (red for errors, green for a running server).
void setTextColour(QLabel &label, const QColor &colour);
// The colours of small text on the form. Each is at least 4.5:1 against what is painted behind
// widget (the window, or a section's shaded inside), so that it can be read on a light or a
// dark form: the nearest colour to the wanted one that reaches that, same hue and saturation.
// Secondary text: fainter than the widget's text.
QColor secondaryTextColour(const QWidget &widget);
// An error's red and a running server's green.
QColor errorTextColour(const QWidget &widget);
QColor successTextColour(const QWidget &widget);
// The colour nearest to wanted (only its lightness changed) that reaches 4.5:1 against background.
QColor readableOn(const QColor &wanted, const QColor &background);
// The colour painted behind widget: its window colour, or the inside of the section (group box)
// that holds it as the style draws that.
QColor backgroundBehind(const QWidget &widget);
// The contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

} // namespace tw
