/*
 * Works out what the input strip and the zone switch show, and carries out their choices. state()
 * and zones() keep nothing between calls: each reads the store afresh and returns plain values
 * that callers can compare. Choices go back to the store, with computer audio going through two
 * replaceable callbacks.
 */
#include "ui/Faceplate/InputRowModel.h"

#include "macaudio/AirPlayInputSelection.h"
#include "store/ReceiverStore.h"

namespace tw {

InputRowModel::InputRowModel(ReceiverStore &store) : store_(store)
{
    audio_.start = [this] { store_.startMacAudio(); };
    audio_.stop = [this](const QString &id) { store_.stopMacAudio(id); };
}

QString InputRowModel::displayName(const QString &id) const
{
    const auto &names = store_.names();
    if (!names)
        return id;
    return NameText::textForID(id, names->inputList).value_or(id);
}

InputRowState InputRowModel::state() const
{
    InputRowState s;
    // Features not yet known, or none for the zone, give an empty menu.
    const auto features = store_.features() ? store_.features()->zoneFeatures(store_.selectedZone()) : std::nullopt;
    const QStringList inputs = features ? QStringList(features->inputList) : QStringList();
    const auto status = store_.currentStatus();
    const std::optional<QString> current = status ? status->input : std::nullopt;

    bool favouriteSelected = false;
    const QList<std::optional<QString>> favouriteIDs = store_.favouriteInputIDs(store_.selectedZone());
    for (qsizetype i = 0; i < favouriteIDs.size(); ++i) {
        // The index pairs each id with its built-in favourite, so both lists must share one order.
        // A favourite without an id is skipped but still holds its position.
        const FavouriteInput &favourite = FavouriteInput::builtIn()[i];
        const std::optional<QString> &id = favouriteIDs[i];
        if (!id)
            continue;
        const bool selected = current == *id;
        favouriteSelected = favouriteSelected || selected;
        s.favourites << InputChoice{favourite.label, favourite.symbol, *id, displayName(*id), selected};
    }
    for (const QString &id : inputs)
        s.menuItems << InputChoice{displayName(id), QString(), id, displayName(id), current == id};
    // With a current input that no favourite button covers, the menu lights and takes its name.
    // With no current input it stays unlit and reads "More".
    s.menuLit = !favouriteSelected && current.has_value();
    s.menuTitle = s.menuLit ? displayName(*current) : QStringLiteral("More");
    if (s.menuLit)
        s.menuDescription = QStringLiteral("Current input: ") + s.menuTitle;
    return s;
}

QList<ZoneChoice> InputRowModel::zones() const
{
    QList<ZoneChoice> choices;
    for (Zone zone : store_.availableZones()) {
        const QString label = zone == Zone::main ? QStringLiteral("Main") : QStringLiteral("Zone 2");
        const auto &names = store_.names();
        const QString tooltip = names ? names->zoneName(zone).value_or(label) : label;
        choices << ZoneChoice{zone, label, tooltip, zone == store_.selectedZone()};
    }
    return choices;
}

void InputRowModel::chooseInput(const QString &id)
{
    // AirPlay returns early: starting the audio takes the place of setInput().
    if (id == QLatin1String(kAirPlayInputID)) {
        audio_.start();
        return;
    }
    audio_.stop(id);
    store_.setInput(id);
}

void InputRowModel::chooseZone(Zone zone)
{
    if (zone != store_.selectedZone())
        store_.setSelectedZone(zone);
}

} // namespace tw
