/*
 * Derives the sound-program buttons and menu from the zone's features and status, and passes a
 * choice on to the store. Nothing is cached, so each state() call reflects the store at that
 * moment.
 */
#include "ui/Faceplate/SoundModeRowModel.h"

#include "store/ReceiverStore.h"

namespace tw {

QString SoundModeRowModel::displayName(const QString &id) const
{
    const auto &names = store_.names();
    return names ? NameText::textForID(id, names->soundProgramList).value_or(id) : id;
}

SoundModeRowState SoundModeRowModel::state() const
{
    SoundModeRowState s;
    const auto features = store_.features() ? store_.features()->zoneFeatures(store_.selectedZone()) : std::nullopt;
    // The program list is itself optional; without it there are no buttons or menu items.
    const QStringList programs = features && features->soundProgramList ? QStringList(*features->soundProgramList)
                                                                       : QStringList();
    const auto status = store_.currentStatus();
    const std::optional<QString> current = status ? status->soundProgram : std::nullopt;
    bool favourite = false;
    for (const FavouriteSoundProgram &f : FavouriteSoundProgram::builtIn()) {
        if (!programs.contains(f.programID))
            continue;
        const bool selected = current == f.programID;
        favourite = favourite || selected;
        s.favourites << InputChoice{f.label, QString(), f.programID, QString(), selected};
    }
    for (const QString &id : programs)
        s.menuItems << InputChoice{displayName(id), QString(), id, QString(), current == id};
    // A favourite the zone does not list was skipped above and does not count. If it is
    // nevertheless the current program, the menu lights and shows its name.
    s.menuLit = current.has_value() && !favourite;
    s.menuTitle = s.menuLit ? displayName(*current) : QStringLiteral("More");
    if (s.menuLit)
        s.menuDescription = QStringLiteral("Current sound program: ") + s.menuTitle;
    return s;
}

void SoundModeRowModel::chooseProgram(const QString &id)
{
    store_.setSoundProgram(id);
}

} // namespace tw
