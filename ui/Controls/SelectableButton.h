#pragma once
// A button whose selected (checked) state its owner sets from the store's state: a click never
// flips it by itself, and a screen reader's toggle action (the only action AT-SPI offers on a
// checkable button) is taken back and turned into a click, so the owner acts on `clicked` and
// then shows the real state. Selectable<QPushButton> or Selectable<QCheckBox> gives a stock
// button the same rule; SelectableButton is the bare one that subclasses paint.
#include <QAbstractButton>

namespace tw {

template <typename Button>
class Selectable : public Button {
public:
    using Button::Button;

    // Makes the button checkable on first use.
    void setSelectedState(bool selected)
    {
        if (!this->isCheckable())
            this->setCheckable(true);
        if (this->isChecked() == selected)
            return;
        settingState_ = true;
        this->setChecked(selected);
        settingState_ = false;
    }

protected:
    void nextCheckState() override {}
    void checkStateSet() override
    {
        Button::checkStateSet();
        if (settingState_)
            return;
        settingState_ = true;
        this->setChecked(!this->isChecked());
        settingState_ = false;
        Q_EMIT this->clicked(this->isChecked());
    }

private:
    bool settingState_ = false;
};

class SelectableButton : public Selectable<QAbstractButton> {
    Q_OBJECT
public:
    explicit SelectableButton(QWidget *parent = nullptr);
};

} // namespace tw
