#pragma once
// What the tray panel shows for the selected zone: the header and zone choice, the status
// line, power and mute, the capped volume block, the input choice, the scenes and the API's
// state. Derived afresh from the stores; every control acts through the store or the API.
#include "receiver/FriendlyNames.h"
#include "receiver/Zone.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

class APIController;
class ReceiverStore;

struct MenuBarVolume {
    double minimum = 0;
    double upperBound = 0; // the cap snapped down onto the zone's grid, never below the minimum
    double step = 0.5;
    double value = 0;      // the smaller of the bound and the zone's volume
    QString readout;       // "-35.5 dB"
    QString capLine;       // "Capped at -20.0 dB"

    friend bool operator==(const MenuBarVolume &, const MenuBarVolume &) = default;
};

struct MenuBarZone {
    Zone zone = Zone::main;
    QString name;
    bool selected = false;

    friend bool operator==(const MenuBarZone &, const MenuBarZone &) = default;
};

struct MenuBarState {
    QString title;
    QList<MenuBarZone> zones; // empty unless two or more zones report status
    QString statusLine;
    bool powerOn = false;
    bool muted = false;
    std::optional<MenuBarVolume> volume;
    QList<FriendlyNames::Entry> inputs;
    QString selectedInput; // empty: nothing selected
    QStringList scenes;
    std::optional<QString> sceneMessage;
    QString apiStatus;

    friend bool operator==(const MenuBarState &, const MenuBarState &) = default;
};

MenuBarState menuBarState(const ReceiverStore &store, const APIController &api);

// The user chose an input: AirPlay starts sending the computer's audio; any other input stops
// it first and is then selected.
void chooseMenuBarInput(ReceiverStore &store, const QString &id);

} // namespace tw
