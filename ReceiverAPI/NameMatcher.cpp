#include "ReceiverAPI/NameMatcher.h"

#include "ReceiverAPI/UnicodeText.h"

#include <QChar>
#include <QList>

namespace tw::NameMatcher {
namespace {

bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString key(const QString &text)
{
    // Composed form before and after, so that canonically equivalent texts get equal keys.
    const auto scalars = text.normalized(QString::NormalizationForm_C).toLower().toUcs4();
    QList<char32_t> kept;
    kept.reserve(scalars.size());
    for (char32_t scalar : scalars) {
        if (isAlphanumeric(scalar))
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
