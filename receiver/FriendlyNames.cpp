/*
 * Builds the display names for lists of inputs and sound programs. Both entry points collect the
 * favourites' labels and ids, make one candidate per id, and pass the candidates through a common
 * step that adds suffixes to clashing names. Names are compared by their key rather than by their
 * exact text, and the order of the ids is kept throughout. No state is kept between calls.
 */
#include "receiver/FriendlyNames.h"

#include "platform/NameKey.h"
#include "receiver/FavouriteInput.h"

#include <QChar>
#include <QSet>

namespace tw::FriendlyNames {

namespace {

struct Candidate {
    QString id;
    QString name;
    // True for an id recognised as a favourite, whose name is never given a suffix.
    bool fixed;
};

bool isNumber(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Number_DecimalDigit || category == QChar::Number_Letter
        || category == QChar::Number_Other;
}

QString capitalised(const QString &word)
{
    const QList<uint> scalars = word.toUcs4();
    // Must come before the split below: with no scalars the length of the rest would be -1, which
    // fromUcs4 takes to mean a zero-terminated string.
    if (scalars.isEmpty())
        return word;
    const QString first = QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), 1);
    const QString rest = QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + 1,
                                           scalars.size() - 1);
    return first.toUpper() + rest.toLower();
}

// Fixed entries keep their names; any other entry whose name clashes (by key) with a fixed
// entry or an earlier entry gets its prettified id as a suffix.
QList<Entry> disambiguate(const QList<Candidate> &candidates)
{
    QSet<QString> taken;
    // Fixed names are reserved in a pass of their own, so they win even over entries listed before
    // them. If "hdmi1" has the text "Spotify" and stands ahead of the favourite "spotify", it is
    // "hdmi1" that becomes "Spotify (HDMI 1)".
    for (const Candidate &candidate : candidates)
        if (candidate.fixed)
            taken.insert(unicode::nameKey(candidate.name));
    QList<Entry> entries;
    entries.reserve(candidates.size());
    for (const Candidate &candidate : candidates) {
        QString name = candidate.name;
        if (!candidate.fixed) {
            if (taken.contains(unicode::nameKey(name)))
                name += QStringLiteral(" (") + prettify(candidate.id) + QLatin1Char(')');
            // Records the name as shown, suffix included, so that later entries are checked
            // against it.
            taken.insert(unicode::nameKey(name));
        }
        entries.append({candidate.id, name});
    }
    return entries;
}

// Stands in for the receiver's texts when there are none, which lets both callers pass a reference
// either way.
const std::optional<QList<IDText>> noList;

// One candidate per id: the receiver's text for it (the id itself without one) in a
// favourite's spelling, fixed when the id is one of the favourites.
QList<Candidate> candidates(const QStringList &ids, const std::optional<QList<IDText>> &texts,
                            const QStringList &labels, const QSet<QString> &favouriteIDs)
{
    QList<Candidate> out;
    out.reserve(ids.size());
    for (const QString &id : ids) {
        // Without a text the raw id is used, not its prettified form; prettify serves only for
        // suffixes here.
        const QString text = NameText::textForID(id, texts).value_or(id);
        out.append({id, favouriteSpelling(text, labels), favouriteIDs.contains(id)});
    }
    return out;
}

} // namespace

QString prettify(const QString &id)
{
    const QList<uint> scalars = id.toUcs4();
    // Stays at the full length when the id has no number, which leaves the tail empty.
    qsizetype split = scalars.size();
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        if (isNumber(scalars[i])) {
            split = i;
            break;
        }
    }
    const auto *data = reinterpret_cast<const char32_t *>(scalars.constData());
    const QString head = QString::fromUcs4(data, split);
    const QString tail = QString::fromUcs4(data + split, scalars.size() - split);

    QStringList words;
    // Only the part before the first number is split and recased; the tail is kept as it is.
    // "net_radio_2ab_c" gives "Net Radio 2ab_c", and the empty part after the last underscore of
    // the head is skipped.
    for (const QString &word : head.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("hdmi") || word == QLatin1String("usb") || word == QLatin1String("tv"))
            words.append(word.toUpper());
        else
            words.append(capitalised(word));
    }
    const QString joined = words.join(QLatin1Char(' '));
    if (tail.isEmpty())
        return joined;
    // An id that starts with its number ("2ch_stereo") has no words before it: no lead space.
    if (joined.isEmpty())
        return tail;
    return joined + QLatin1Char(' ') + tail;
}

QString favouriteSpelling(const QString &name, const QStringList &labels)
{
    const QString wanted = unicode::nameKey(name);
    for (const QString &label : labels)
        if (unicode::nameKey(label) == wanted)
            return label;
    return name;
}

QList<Entry> inputs(const QStringList &inputIDs, const std::optional<NameText> &nameText)
{
    QSet<QString> favouriteInputs;
    QStringList labels;
    for (const FavouriteInput &favourite : FavouriteInput::builtIn()) {
        labels.append(favourite.label);
        // Each favourite claims at most one input. A second input with the same text is not fixed
        // and gets a suffix.
        if (const auto id = favourite.matchingInput(inputIDs, nameText))
            favouriteInputs.insert(*id);
    }
    return disambiguate(candidates(inputIDs, nameText ? nameText->inputList : noList, labels,
                                   favouriteInputs));
}

QList<Entry> soundPrograms(const QStringList &programIDs, const std::optional<NameText> &nameText)
{
    QStringList labels;
    QSet<QString> favouriteIDs;
    for (const FavouriteSoundProgram &favourite : FavouriteSoundProgram::builtIn()) {
        labels.append(favourite.label);
        // Ids that the zone does not list do no harm, since candidates are made from programIDs
        // alone.
        favouriteIDs.insert(favourite.programID);
    }
    return disambiguate(candidates(programIDs, nameText ? nameText->soundProgramList : noList,
                                   labels, favouriteIDs));
}

} // namespace tw::FriendlyNames
