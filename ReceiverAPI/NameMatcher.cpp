/*
 * Finds the candidate a typed name means, first by name key and then, if several share that key,
 * by equality up to case.
 */
#include "ReceiverAPI/NameMatcher.h"

#include "platform/NameKey.h"
#include "platform/UnicodeText.h"

#include <QList>

namespace tw::NameMatcher {

Result match(const QString &query, const QStringList &candidates)
{
    const QString trimmed = unicode::trimmedWhiteSpaceAndNewlines(query);
    const QString wanted = unicode::nameKey(trimmed);
    // Stops a blank query from matching candidates whose key is empty too.
    if (wanted.isEmpty())
        return Result::notFound();

    QStringList hits;
    for (const QString &candidate : candidates) {
        if (unicode::nameKey(candidate) == wanted)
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
    // Reached when none or several are equal up to case; the result then carries all the hits, not
    // just the closer ones.
    return Result::ambiguousBetween(hits);
}

} // namespace tw::NameMatcher
