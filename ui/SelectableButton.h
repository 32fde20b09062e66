#pragma once
// A button whose selected (checked) state its owner sets from the store's state: a click never
// flips it by itself, and a screen reader's toggle action (the only action AT-SPI offers on a
// checkable button) is taken back and turned into a click, so the owner acts and then shows
// the real state.
#include <QAbstractButton>

namespace tw {

class SelectableButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SelectableButton(QWidget *parent = nullptr);

    // Makes the button checkable on first use.
    void setSelectedState(bool selected);

protected:
    void nextCheckState() override {}
    void checkStateSet() override;

private:
    bool settingState_ = false;
};

} // namespace tw
