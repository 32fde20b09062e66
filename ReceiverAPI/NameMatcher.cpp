#include "ReceiverAPI/NameMatcher.h"

#include "platform/UnicodeText.h"

#include <QList>

namespace tw::NameMatcher {

QString key(const QString &text)
{
    // Composed form before and after, so that canonically equivalent texts get equal keys.
    const auto scalars = text.normalized(QString::NormalizationForm_C).toLower().toUcs4();
    QList<char32_t> kept;
    kept.reserve(scalars.size());
    for (char32_t scalar : scalars) {
        if (unicode::isAlphanumeric(scalar))
            kept.append(scalar);
    }
    return QString::fromUcs4(kept.constData(), kept.size()).normalized(QString::NormalizationForm_C);
}

Result match(const QString &query, const QStringList &candidates)
{
    const QString trimmed = unicode::trimmedWhiteSpaceAndNewlines(query);
    const QString wanted = key(trimmed);
    if (wanted.isEmpty())
        return Result::notFound();

    QStringList hits;
    for (const QString &candidate : candidates) {
        if (key(candidate) == wanted)
            hits.append(candidate);
    }
    if (hits.isEmpty())
        return Result::notFound();
    if (hits.size() == 1)
        return Result::matched(hits.front());

    // Among names with the same key, one that equals the query up to case wins.
    QStringList exact;
    for (const QString &hit : hits) {
        if (unicode::equalsIgnoringCase(hit, trimmed))
            exact.append(hit);
    }
    if (exact.size() == 1)
        return Result::matched(exact.front());
    return Result::ambiguousBetween(hits);
}

} // namespace tw::NameMatcher
