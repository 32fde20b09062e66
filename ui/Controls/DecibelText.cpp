/*
 * Formats decibel values as text, with a sign and unit for tone levels.
 */
#include "ui/Controls/DecibelText.h"

#include "automation/IntentError.h"
#include "receiver/VolumeLevels.h"

#include <array>
#include <charconv>

namespace tw {

QString halfDecibelText(double v)
{
    return formatIntentDb(v);
}

QString toneLevelText(qint64 level)
{
    const double d = toneLevelDB(level);
    std::array<char, 64> buffer{};
    // Ignores the locale, so the decimal mark is always a point: level 3 is 1.5 and reads "+1.5
    // dB", while 0 gets no plus.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d,
                                      std::chars_format::fixed, 1);
    const QString number = QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
    return (d > 0 ? QStringLiteral("+") : QString()) + number + QStringLiteral(" dB");
}

} // namespace tw
