/*
 * Joins and filters name lists for suggestions, and settles typed text on a single name before a
 * command goes to the receiver. The first two functions accept whatever they are given, while
 * resolveIntentName throws when it cannot decide.
 */
#include "automation/IntentNames.h"

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/NameMatcher.h"
#include "platform/NameKey.h"

namespace tw {

QStringList mergeInputNames(const QStringList &mainZone, const QStringList &zone2)
{
    QStringList merged = mainZone;
    for (const QString &name : zone2) {
        // Checked against mainZone, not merged, so a name repeated within zone 2 stays repeated:
        // [A] and [B, B] give [A, B, B].
        if (!mainZone.contains(name, Qt::CaseSensitive))
            merged.append(name);
    }
    return merged;
}

QStringList namesMatching(const QStringList &names, const QString &typed)
{
    const QString wanted = unicode::nameKey(typed);
    QStringList kept;
    for (const QString &name : names) {
        // contains() is true for an empty string, which is how an empty key keeps the whole list.
        if (unicode::nameKey(name).contains(wanted))
            kept.append(name);
    }
    return kept;
}

QString resolveIntentName(const QString &query, const QString &kindWord, const QStringList &candidates)
{
    const NameMatcher::Result result = NameMatcher::match(query, candidates);
    if (result.kind == NameMatcher::Result::Kind::Match)
        return result.match;
    // Ambiguous text is refused like unknown text rather than settled by a guess.
    throw APIError(400, QStringLiteral("unknown_name"),
                   QStringLiteral("No ") + kindWord + QStringLiteral(" called \u201c") + query
                       + QStringLiteral("\u201d. Try one of: ") + candidates.join(QStringLiteral(", "))
                       + QStringLiteral("."));
}

} // namespace tw
