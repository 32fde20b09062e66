#pragma once
// The comparison key of a name (an input, a sound program, a scene): the text lower-cased,
// keeping only letters, marks and numbers, in composed normal form, so that names a person
// would call the same compare equal with ==.

#include <QString>

namespace tw::unicode {

QString nameKey(const QString &text);

} // namespace tw::unicode
