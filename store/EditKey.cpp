/*
 * Gives each edit control its fixed lowercase name; a value outside the four enumerators gives an
 * empty string.
 */
#include "store/EditKey.h"

namespace tw {

QString editControlName(EditControl control)
{
    switch (control) {
    case EditControl::volume: return QStringLiteral("volume");
    case EditControl::bass: return QStringLiteral("bass");
    case EditControl::treble: return QStringLiteral("treble");
    case EditControl::subwoofer: return QStringLiteral("subwoofer");
    }
    return {};
}

} // namespace tw
