#pragma once
// The characters a new scene's name may hold: a name is shown in lists, menus and a
// terminal one per line, and handed over D-Bus, so it holds no control character, no line or
// paragraph separator, no bidirectional override or isolate, and at least one character that
// can be seen. Names already stored are not checked again: they still list, run and delete.
#include <QString>

namespace tw {

// True when the name may be given to a new scene as described above. Joiners (U+200D),
// the zero-width non-joiner and soft hyphens are allowed beside a visible character.
bool hasShowableSceneNameCharacters(const QString &name);

// Throws 400 "invalid_value" "\"name\" must not contain control or invisible characters."
// when hasShowableSceneNameCharacters is false.
void requireShowableSceneName(const QString &name);

} // namespace tw
