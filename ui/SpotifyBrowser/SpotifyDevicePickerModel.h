#pragma once
// What the device picker shows, derived from the store on every draw.
#include "spotify/SpotifyDevice.h"

#include <QList>
#include <QString>

namespace tw {

class SpotifyStore;

struct DevicePickerRow {
    SpotifyDevice device;
    bool isTarget = false; // the device playback goes to: checkmark, semibold, amber frame
    bool isActive = false; // currently playing: the speaker symbol
};

struct DevicePickerState {
    bool loading = false;          // the header's small progress indicator
    bool showsEmptyNotice = false; // no device and no load running
    QList<DevicePickerRow> rows;   // the store's order
};

DevicePickerState devicePickerState(const SpotifyStore &store);

// The notice of an empty list.
QString devicePickerEmptyNotice();

} // namespace tw
