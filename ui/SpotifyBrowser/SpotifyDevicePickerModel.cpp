/*
 * Turns the store's devices into plain row data without touching a widget, so the picker only has
 * to put the result on screen.
 */
#include "ui/SpotifyBrowser/SpotifyDevicePickerModel.h"

#include "spotify/SpotifyStore.h"

#include <QCoreApplication>

namespace tw {

DevicePickerState devicePickerState(const SpotifyStore &store)
{
    DevicePickerState state;
    state.loading = store.loadingDevices();
    state.showsEmptyNotice = store.devices().isEmpty() && !store.loadingDevices();
    const std::optional<SpotifyDevice> target = store.targetDevice();
    // Target and active are set independently, so a row can be one, both or neither. Without a
    // target no row is marked.
    for (const SpotifyDevice &device : store.devices())
        state.rows.append({device, target && target->identity() == device.identity(), device.isActive});
    return state;
}

QString devicePickerEmptyNotice()
{
    return QCoreApplication::translate("SpotifyDevicePicker",
                                       "No Spotify device is on. Open Spotify on a device, then try again.");
}

} // namespace tw
