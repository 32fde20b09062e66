#pragma once
// Text from outside (receiver, zone, input, scene, device and playlist names) shown on a button
// or a menu entry: an ampersand is shown as it is and is never a keyboard mnemonic, and a
// screen reader reads the button by exactly what it shows (Qt drops a lone "&" when it derives
// a button's accessible name from its text).
#include <QString>

class QAbstractButton;

namespace tw {

// text with every "&" doubled: for the own text of a button, check box or menu action.
QString mnemonicFree(const QString &text);

// Gives the button text as its own text (mnemonic-free, no shortcut) and as its accessible name.
void setShownText(QAbstractButton &button, const QString &text);

} // namespace tw
