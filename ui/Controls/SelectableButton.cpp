/*
 * Only hands the parent on; the selection rule sits in Selectable.
 */
#include "ui/Controls/SelectableButton.h"

namespace tw {

SelectableButton::SelectableButton(QWidget *parent) : Selectable<QAbstractButton>(parent)
{
}

} // namespace tw
