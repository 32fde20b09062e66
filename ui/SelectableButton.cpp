/*
 * Defines just the constructor, which hands the parent to the base class.
 */
#include "ui/SelectableButton.h"

namespace tw {

SelectableButton::SelectableButton(QWidget *parent) : Selectable<QAbstractButton>(parent)
{
}

} // namespace tw
