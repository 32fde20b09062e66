#pragma once
// EditKey: which continuous control of which zone an optimistic edit (and its throttle) is for.

#include "receiver/Zone.h"

#include <QString>

#include <compare>

namespace tw {

enum class EditControl { volume, bass, treble, subwoofer };

struct EditKey {
    EditControl control;
    Zone zone;

    friend auto operator<=>(const EditKey &, const EditKey &) = default;
};

// The control's name in object names and logs ("volume", "bass", "treble", "subwoofer").
QString editControlName(EditControl control);

} // namespace tw
