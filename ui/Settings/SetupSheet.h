#pragma once
// The main window's setup sheet: a window-modal dialog of 460 x 360 holding only the receiver
// section, up while the receiver store has no receiver to talk to. Neither Escape nor the
// title bar closes it; it goes when the store's setup state ends.
#include <QDialog>

namespace tw {

class ReceiverDiscoverySection;
class ReceiverStore;

inline constexpr QSize kSetupSheetSize{460, 360};

class SetupSheet : public QDialog {
    Q_OBJECT
public:
    SetupSheet(ReceiverStore &store, QWidget *parent);

    ReceiverDiscoverySection &section() const { return *section_; }
    // Shows the sheet while the store needs a receiver and the window under it is on screen;
    // hides it otherwise.
    void follow();
    // follow() for a change that may come while the window is being shown or raised: the sheet
    // goes up on the next turn of the event loop, after that code has put its window on screen
    // (without a window manager to keep it on top, a window shown after its sheet covers it);
    // it goes away at once.
    void followSoon();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ReceiverStore &store_;
    ReceiverDiscoverySection *section_;
};

} // namespace tw
