#pragma once
// The device picker's popover: a frameless tool window below the device button that closes
// when it loses activation or on Escape. (A popup window would leave the accessibility tree.)
#include <QWidget>

namespace tw {

class SpotifyDevicePicker;
class SpotifyStore;

class SpotifyDevicePopover : public QWidget {
    Q_OBJECT
public:
    SpotifyDevicePopover(SpotifyStore &store, QWidget *parent);

    // Shows the popover with its top edge below `anchor`.
    void showBelow(QWidget &anchor);
    SpotifyDevicePicker &picker() const { return *picker_; }

Q_SIGNALS:
    void closed();

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SpotifyDevicePicker *picker_;
};

} // namespace tw
