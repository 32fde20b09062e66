/*
 * Holds the built-in tables of well-known sources and sound programs and finds which receiver
 * input stands for a source. Matching tries the ids first and falls back to the receiver's texts,
 * which are normalised so that case and punctuation do not matter. The tables are constant and
 * shared by reference.
 */
#include "receiver/FavouriteInput.h"

#include <QChar>

namespace tw {

namespace {

// Takes a whole code point, not a UTF-16 unit, so that letters outside the basic plane are
// classified correctly.
bool isLetterOrNumber(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString normalizedName(const QString &text)
{
    const QList<uint> scalars = text.toLower().toUcs4();
    QStringList words;
    QList<char32_t> word;
    // Ends the current word. An empty word adds nothing, so runs of separators and separators at
    // either end leave no extra spaces: " PlayStation--5 " becomes "playstation 5".
    const auto flush = [&] {
        if (!word.isEmpty())
            words.append(QString::fromUcs4(word.constData(), word.size()));
        word.clear();
    };
    for (const uint scalar : scalars) {
        if (isLetterOrNumber(scalar))
            word.append(scalar);
        else
            flush();
    }
    flush();
    return words.join(QLatin1Char(' '));
}

std::optional<QString> FavouriteInput::matchingInput(const QStringList &inputIDs,
                                                     const std::optional<NameText> &nameText) const
{
    // The order of ids decides here, not the order of the receiver's inputs; a source with an
    // empty ids list goes straight to the texts.
    for (const QString &id : ids)
        if (inputIDs.contains(id))
            return id;
    if (!nameText || !nameText->inputList)
        return std::nullopt;
    // Here the receiver's order decides: the first input whose text matches wins. The entries in
    // names must already be in normalised form, because only the receiver's text is normalised
    // before the comparison.
    for (const QString &inputID : inputIDs) {
        const std::optional<QString> text = NameText::textForID(inputID, nameText->inputList);
        if (text && names.contains(normalizedName(*text)))
            return inputID;
    }
    return std::nullopt;
}

const QList<FavouriteInput> &FavouriteInput::builtIn()
{
    static const QList<FavouriteInput> table{
        {"Spotify", "waveform.circle.fill", {"spotify"}, {"spotify"}},
        {"AirPlay", "airplayaudio", {"airplay"}, {"airplay"}},
        {"Apple TV", "appletv.fill", {}, {"apple tv", "appletv"}},
        {"PS5", "playstation.logo", {}, {"ps5", "playstation 5", "playstation5", "playstation"}},
        {"TV", "tv", {"tv"}, {"tv"}},
        {"Tuner", "radio", {"tuner"}, {"tuner"}},
        {"Phono", "opticaldisc", {"phono"}, {"phono"}},
    };
    return table;
}

const QList<FavouriteSoundProgram> &FavouriteSoundProgram::builtIn()
{
    static const QList<FavouriteSoundProgram> table{
        {"Straight", "straight"},
        {"Cellar Club", "cellar_club"},
        {"Roxy Theatre", "roxy_theatre"},
        {"Sci-Fi", "sci-fi"},
    };
    return table;
}

} // namespace tw
