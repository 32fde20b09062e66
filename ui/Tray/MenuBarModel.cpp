/*
 * Turns the current state of the store and the API into one comparable value for the tray panel,
 * and carries out the panel's input choice. Building the value only reads and remembers nothing,
 * so it can be repeated at will; choosing an input changes the store.
 */
#include "ui/Tray/MenuBarModel.h"

#include "automation/APIController.h"
#include "macaudio/AirPlayInputSelection.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/DecibelText.h"
#include "ui/NowPlaying/NowPlayingModel.h"

#include <algorithm>

namespace tw {

MenuBarState menuBarState(const ReceiverStore &store, const APIController &api)
{
    MenuBarState s;
    const QString title = store.zoneTitle();
    s.title = title.isEmpty() ? QStringLiteral("Tonewick") : title;
    const QList<Zone> zones = store.availableZones();
    if (zones.size() >= 2)
        for (Zone zone : zones)
            s.zones.append({zone, zoneDisplayName(store, zone), zone == store.selectedZone()});
    s.statusLine = store.statusLine();
    const std::optional<ZoneStatus> status = store.currentStatus();
    // Without a status the zone counts as off and not muted.
    s.powerOn = status && status->isOn();
    s.muted = status && status->mute.value_or(false);
    const std::optional<VolumeScale> scale = store.volumeScale(store.selectedZone());
    const std::optional<double> volume = store.volumeDB();
    if (scale && volume) {
        const double maxDB = store.settings().maxVolumeDB();
        MenuBarVolume v;
        v.minimum = scale->minDB();
        v.upperBound = scale->cappedDB(maxDB);
        v.step = scale->stepDB();
        // The bound holds the slider while the readout keeps the zone's own volume: with a bound
        // of -20.0 and a zone at -15.0, value is -20.0 and the readout "-15.0 dB".
        v.value = std::min(v.upperBound, *volume);
        v.readout = halfDecibelText(*volume) + QStringLiteral(" dB");
        v.capLine = QStringLiteral("Capped at ") + halfDecibelText(maxDB) + QStringLiteral(" dB");
        s.volume = v;
    }
    s.inputs = store.inputEntries(store.selectedZone());
    s.selectedInput = status ? status->input.value_or(QString()) : QString();
    for (const ReceiverScene &scene : api.scenes())
        s.scenes << scene.name;
    s.sceneMessage = api.sceneMessage();
    s.apiStatus = api.statusText();
    return s;
}

void chooseMenuBarInput(ReceiverStore &store, const QString &id)
{
    // Returns before setInput(): AirPlay goes through startMacAudio() alone.
    if (id == QLatin1String(kAirPlayInputID)) {
        store.startMacAudio();
        return;
    }
    store.stopMacAudio(id);
    store.setInput(id);
}

} // namespace tw
