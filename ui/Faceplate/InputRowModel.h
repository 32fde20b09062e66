#pragma once
// What the input selector and the zone switch show, and what choosing does: a button per
// favourite source the zone offers (in the favourites' order), a menu of every input, and
// one button per zone that has reported a status.
#include "receiver/FavouriteInput.h"
#include "receiver/Zone.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class ReceiverStore;

struct InputChoice {
    QString label;   // the favourite's label, or the input's display name in the menu
    QString symbol;  // the favourite's symbol; empty for menu items
    QString id;      // the receiver input it switches to
    QString tooltip; // the input's display name
    bool selected = false;
    friend bool operator==(const InputChoice &, const InputChoice &) = default;
};

struct InputRowState {
    QList<InputChoice> favourites;
    QList<InputChoice> menuItems;  // every zone input, in the receiver's order
    QString menuTitle;             // "More", or the current input's name when no favourite is lit
    bool menuLit = false;
    QString menuDescription;       // while lit, which input it is: "Current input: HDMI3"
    friend bool operator==(const InputRowState &, const InputRowState &) = default;
};

struct ZoneChoice {
    Zone zone = Zone::main;
    QString label;   // "Main", "Zone 2"
    QString tooltip; // the receiver's name for the zone
    bool selected = false;
    friend bool operator==(const ZoneChoice &, const ZoneChoice &) = default;
};

class InputRowModel {
public:
    // How the computer's audio is sent and stopped (AirPlay is chosen by starting to send);
    // the store's own by default, replaceable for tests.
    struct AudioActions {
        std::function<void()> start;
        std::function<void(const QString &inputID)> stop;
    };

    explicit InputRowModel(ReceiverStore &store);

    InputRowState state() const;
    QList<ZoneChoice> zones() const;
    // A favourite button or a menu item.
    void chooseInput(const QString &id);
    void chooseZone(Zone zone);

    void setAudioActions(AudioActions actions) { audio_ = std::move(actions); }

private:
    QString displayName(const QString &id) const;

    ReceiverStore &store_;
    AudioActions audio_;
};

} // namespace tw
