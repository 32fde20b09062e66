#pragma once
// One row of the device picker: the device's symbol and name, a speaker while it plays, and a
// checkmark, semibold text and amber frame when playback goes to it. Checked (for assistive
// technology) when it is the target; named by the device.
#include "ui/SpotifyBrowser/SpotifyDevicePickerModel.h"

#include "ui/Controls/SelectableButton.h"

namespace tw {

class SpotifyDeviceRow : public SelectableButton {
    Q_OBJECT
public:
    explicit SpotifyDeviceRow(QWidget *parent = nullptr);

    void setRow(const DevicePickerRow &row);
    const DevicePickerRow &row() const { return row_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DevicePickerRow row_;
};

} // namespace tw
