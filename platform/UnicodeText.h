#pragma once
// Small Unicode text helpers: the letter-and-digit and white-space classes, trimming by them,
// strict UTF-8 validation and locale-free case-insensitive equality.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tw::unicode {

// True for letters, marks and digits of any script (the general categories L, M and N).
bool isAlphanumeric(char32_t scalar);

// True for the tab and every space separator (general category Zs); line ends are not white space here.
bool isWhiteSpace(char32_t scalar);
// True for white space and for line ends (the Z categories, tab, LF, VT, FF, CR, NEL).
bool isWhiteSpaceOrNewline(char32_t scalar);

// Trims white space (isWhiteSpace) from both ends.
QString trimmedWhiteSpace(const QString &text);
// Trims white space and line ends (isWhiteSpaceOrNewline) from both ends.
QString trimmedWhiteSpaceAndNewlines(const QString &text);

// The value of an ASCII hexadecimal digit (either case), or -1 for anything else.
int hexDigitValue(char32_t scalar);

// True when bytes are well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

// Equality of canonically equivalent texts (composed and decomposed forms are equal).
bool canonicallyEqual(const QString &a, const QString &b);
bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b);

// Equality ignoring letter case, without locale; canonically equivalent texts are equal.
bool equalsIgnoringCase(const QString &a, const QString &b);

} // namespace tw::unicode
