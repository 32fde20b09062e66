/*
 * Keeps the device list and the user's choice, and works out from them where a play should go. The
 * choice is stored as an identity and not as a device, so it is looked up again in the current
 * list at each call. When that finds nothing, the receiver is searched by name, which the caller
 * passes in because it is not held here.
 */
#include "spotify/SpotifyStoreDevices.h"

#include "platform/UnicodeText.h"
#include "spotify/SpotifyStoreField.h"

#include <algorithm>

namespace tw {

// clang-format off
void SpotifyStoreDevices::setDevices(const QList<SpotifyDevice> &v) { assignObserved(this, devices_, v, &SpotifyStoreDevices::devicesChanged); }
void SpotifyStoreDevices::setChosenDeviceID(const std::optional<QString> &v) { assignObserved(this, chosenDeviceID_, v, &SpotifyStoreDevices::chosenDeviceIDChanged); }
void SpotifyStoreDevices::setLoadingDevices(bool v) { assignObserved(this, loadingDevices_, v, &SpotifyStoreDevices::loadingDevicesChanged); }
void SpotifyStoreDevices::setBusy(bool v) { assignObserved(this, busy_, v, &SpotifyStoreDevices::busyChanged); }
// clang-format on

bool SpotifyStoreDevices::isReceiver(const SpotifyDevice &device, const std::optional<QString> &receiverName)
{
    // Only the device's name is trimmed: " Living Room " matches the receiver name "living room",
    // but a receiver name with outer spaces would match nothing.
    return receiverName && unicode::equalsIgnoringCase(unicode::trimmedWhiteSpace(device.name), *receiverName);
}

std::optional<SpotifyDevice> SpotifyStoreDevices::receiverDevice(const std::optional<QString> &receiverName) const
{
    // If several devices carry the name, the first in list order wins.
    const auto it = std::find_if(devices_.cbegin(), devices_.cend(), [&receiverName](const SpotifyDevice &device) {
        return isReceiver(device, receiverName);
    });
    if (it == devices_.cend())
        return std::nullopt;
    return *it;
}

std::optional<SpotifyDevice> SpotifyStoreDevices::targetDevice(const std::optional<QString> &receiverName) const
{
    // A choice that is not listed is skipped but not erased, so it takes effect again once a later
    // list contains that device.
    if (chosenDeviceID_) {
        for (const SpotifyDevice &device : devices_) {
            if (device.identity() == *chosenDeviceID_)
                return device;
        }
    }
    return receiverDevice(receiverName);
}

bool SpotifyStoreDevices::anotherIsActive(const QString &deviceID) const
{
    // An empty list gives false, as does one whose only active device is the given one.
    return std::any_of(devices_.cbegin(), devices_.cend(), [&deviceID](const SpotifyDevice &device) {
        return device.isActive && device.identity() != deviceID;
    });
}

void SpotifyStoreDevices::forgetAccount()
{
    setDevices({});
    setChosenDeviceID(std::nullopt);
}

} // namespace tw
