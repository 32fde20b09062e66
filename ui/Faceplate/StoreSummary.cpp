/*
 * Formats the summary's volume and input lines, falling back to an em dash where there is nothing
 * to show.
 */
#include "ui/Faceplate/StoreSummary.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tw {

QString volumeText(std::optional<double> db)
{
    if (!db || !std::isfinite(*db))
        return QString::fromUtf8(kNoValue);
    std::array<char, 64> buffer{};
    // to_chars ignores the locale, so the decimal mark is a point: 0 gives "0.0" and -32.5 gives
    // "-32.5".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *db,
                                      std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data()) + QStringLiteral(" dB");
}

QString inputText(const std::optional<ZoneStatus> &status, const std::optional<NameText> &names)
{
    if (!status || !status->input || status->input->isEmpty())
        return QString::fromUtf8(kNoValue);
    const QString &id = *status->input;
    if (names) {
        // An empty name counts as no name, and the search goes on to the status's text.
        if (const auto text = NameText::textForID(id, names->inputList); text && !text->isEmpty())
            return *text;
    }
    if (status->inputText && !status->inputText->isEmpty())
        return *status->inputText;
    return id;
}

} // namespace tw
