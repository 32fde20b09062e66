#pragma once
// What the sound-program selector shows: a button for each built-in favourite program the
// zone offers (in the favourites' order), and a menu of every program of the zone.
#include "ui/Faceplate/InputRowModel.h"

namespace tw {

struct SoundModeRowState {
    QList<InputChoice> favourites; // label, program id, selected
    QList<InputChoice> menuItems;  // every program, in the receiver's order
    QString menuTitle;             // "More", or the current program's name when no favourite is lit
    bool menuLit = false;
    QString menuDescription;       // while lit, which program it is: "Current sound program: Sci-Fi"
    friend bool operator==(const SoundModeRowState &, const SoundModeRowState &) = default;
};

class SoundModeRowModel {
public:
    explicit SoundModeRowModel(ReceiverStore &store) : store_(store) {}

    SoundModeRowState state() const;
    void chooseProgram(const QString &id);

private:
    QString displayName(const QString &id) const;

    ReceiverStore &store_;
};

} // namespace tw
