#pragma once
// The Spotify store's devices part: Spotify's device list, the device the user chose (absent:
// the receiver), whether the list is loading, and whether a play is under way.
#include "spotify/SpotifyDevice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tw {

class SpotifyStoreDevices : public QObject {
    Q_OBJECT
public:
    const QList<SpotifyDevice> &devices() const { return devices_; }
    const std::optional<QString> &chosenDeviceID() const { return chosenDeviceID_; }
    bool loadingDevices() const { return loadingDevices_; }
    bool busy() const { return busy_; }

    void setDevices(const QList<SpotifyDevice> &value);
    void setChosenDeviceID(const std::optional<QString> &value);
    void setLoadingDevices(bool value);
    void setBusy(bool value);

    // Whether this device is the receiver: its name, trimmed of spaces and tabs, equals the
    // receiver's network name ignoring letter case (never without a name).
    static bool isReceiver(const SpotifyDevice &device, const std::optional<QString> &receiverName);
    // The receiver among the devices.
    std::optional<SpotifyDevice> receiverDevice(const std::optional<QString> &receiverName) const;
    // The chosen device while it is listed, else the receiver.
    std::optional<SpotifyDevice> targetDevice(const std::optional<QString> &receiverName) const;
    // Whether a device other than the one with this id is active.
    bool anotherIsActive(const QString &deviceID) const;
    // The account's devices and choice go.
    void forgetAccount();

Q_SIGNALS:
    void devicesChanged();
    void chosenDeviceIDChanged();
    void loadingDevicesChanged();
    void busyChanged();

private:
    QList<SpotifyDevice> devices_;
    std::optional<QString> chosenDeviceID_;
    bool loadingDevices_ = false;
    bool busy_ = false;
};

} // namespace tw
