/*
 * Turns an error code into the CamelCase last part of a D-Bus error name.
 */
#include "automation/AutomationBus.h"

namespace tw::AutomationBus {

QString errorNameForCode(const QString &code)
{
    QString name;
    bool upper = true;
    for (QChar c : code) {
        const bool ascii = c.unicode() < 128 && c.isLetterOrNumber();
        if (!ascii) {
            upper = true;
            continue;
        }
        // A D-Bus name element may not start with a digit: "404_x" becomes "E404X".
        if (name.isEmpty() && c.isDigit())
            name += QLatin1Char('E');
        name += upper ? c.toUpper() : c;
        upper = false;
    }
    return name.isEmpty() ? QStringLiteral("Failed") : name;
}

} // namespace tw::AutomationBus
