#pragma once
// The name lists behind the intents' entities: the merged input list of both zones, matching
// typed text against names, and resolving a chosen name back to the receiver's spelling.

#include <QString>
#include <QStringList>

namespace tw {

// The main zone's inputs in order, then zone 2's inputs that the main zone lacks (exact,
// case-sensitive comparison against the main zone's names only).
QStringList mergeInputNames(const QStringList &mainZone, const QStringList &zone2);

// The names whose matching key contains the typed text's key, in list order. Typed text
// without letters or digits has an empty key and matches every name.
QStringList namesMatching(const QStringList &names, const QString &typed);

// The candidate that `query` names, as the candidate spells it. Otherwise (none or several)
// throws APIError 400 "unknown_name": "No <kind> called “<query>”. Try one of: a, b.".
QString resolveIntentName(const QString &query, const QString &kindWord, const QStringList &candidates);

} // namespace tw
