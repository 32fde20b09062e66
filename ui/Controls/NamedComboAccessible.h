#pragma once
// A pop-up picker as a screen reader meets it: named by its title ("Input"), with the chosen
// item as its value, its description and the selected item of its list (Qt's own bridge names a
// picker by its chosen item on Linux, and carries no value text).
#include <QString>

class QComboBox;

namespace tw {

// Gives the picker its title as accessible name; a screen reader reads the chosen item as its
// value and description, finds it selected in the list, and can open the list.
void setPickerTitle(QComboBox &picker, const QString &title);

} // namespace tw
