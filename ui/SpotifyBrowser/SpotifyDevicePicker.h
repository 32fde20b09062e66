#pragma once
// The device picker: "PLAY ON" with a refresh button, the user's Spotify Connect devices, and
// a notice when none is on. Each showing loads the list again; choosing a row hands the device
// to the store and closes the picker through `done`.
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tw {

class SpotifyDeviceRow;
class SpotifyStore;
class TintedButton;

class SpotifyDevicePicker : public QWidget {
    Q_OBJECT
public:
    SpotifyDevicePicker(SpotifyStore &store, std::function<void()> done, QWidget *parent = nullptr);

    QList<SpotifyDeviceRow *> rows() const { return rows_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SpotifyStore &store_;
    std::function<void()> done_;
    QProgressBar *progress_;
    QLabel *emptyNotice_;
    QVBoxLayout *rowColumn_;
    QList<SpotifyDeviceRow *> rows_;
};

} // namespace tw
