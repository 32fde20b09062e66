#pragma once
// NameMatcher: turns a caller's spelling of an input or sound-mode name into exactly one of
// the receiver's display names, by comparing their name keys (platform/NameKey.h).

#include <QString>
#include <QStringList>

#include <utility>

namespace tw {

namespace NameMatcher {

struct Result {
    enum class Kind { Match, Ambiguous, NotFound };

    Kind kind = Kind::NotFound;
    QString match;        // the candidate, as spelled in the list (Match only)
    QStringList ambiguous; // every candidate with the query's key, in list order (Ambiguous only)

    static Result matched(QString name) { return {Kind::Match, std::move(name), {}}; }
    static Result ambiguousBetween(QStringList names) { return {Kind::Ambiguous, {}, std::move(names)}; }
    static Result notFound() { return {}; }

    bool operator==(const Result &) const = default;
};

// Finds the one candidate that query names; no prefix or substring matching.
Result match(const QString &query, const QStringList &candidates);

} // namespace NameMatcher

} // namespace tw
