#pragma once
// The browser header's device button: the target device's symbol, "Play on: <name>" and a
// small chevron on the hardware face, lit while the device popover is open. The whole text is
// its accessible name, shown and read as it is (an ampersand stays an ampersand).
#include "ui/Controls/HardwareButton.h"

namespace tw {

class SpotifyDeviceButton : public HardwareButton {
    Q_OBJECT
public:
    explicit SpotifyDeviceButton(QWidget *parent = nullptr);

    void setDevice(const QString &text, const QString &symbol);
    QString label() const { return label_; }
    QString symbol() const { return symbol_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QString symbol_;
};

} // namespace tw
