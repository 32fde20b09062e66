#include "ui/SelectableButton.h"

namespace tw {

SelectableButton::SelectableButton(QWidget *parent) : QAbstractButton(parent)
{
}

void SelectableButton::setSelectedState(bool selected)
{
    if (!isCheckable())
        setCheckable(true);
    if (isChecked() == selected)
        return;
    settingState_ = true;
    setChecked(selected);
    settingState_ = false;
}

void SelectableButton::checkStateSet()
{
    QAbstractButton::checkStateSet();
    if (settingState_)
        return;
    settingState_ = true;
    setChecked(!isChecked());
    settingState_ = false;
    Q_EMIT clicked(isChecked());
}

} // namespace tw
