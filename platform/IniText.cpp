/*
 * Edits the top level of a QSettings-style INI text while leaving the lines it does not touch as
 * they were. The constructor splits the text into lines_, and index() builds two views of them:
 * values_, with the last value read for each full key, and topLevelLines_, with the line number of
 * each key outside a named section. Both setValue and remove change lines_ and then call index()
 * again, since an inserted or removed line shifts the numbers after it. text() joins the lines
 * back together.
 */
#include "platform/IniText.h"

#include "platform/UnicodeText.h"

#include <QLocale>
#include <QStringList>

#include <optional>

namespace tw {
namespace {

// QSettings keeps keys without a group under this header, so sectionOf turns it into the empty
// section name.
const QString kGeneralSection = QStringLiteral("General");
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

int hexDigit(QChar ch)
{
    return unicode::hexDigitValue(ch.unicode());
}

// A key or section name as written ("%2F"-style and "%U00e9"-style escapes, "\" for "/").
QString unescapedKey(const QString &text)
{
    QString key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\\')) {
            key += QLatin1Char('/');
            continue;
        }
        if (ch == QLatin1Char('%')) {
            const bool wide = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype start = i + 1 + (wide ? 1 : 0);
            int code = 0;
            // A cut-off or non-hex escape fails here and its "%" is kept as an ordinary character.
            bool ok = start + digits <= text.size();
            for (qsizetype d = 0; ok && d < digits; ++d) {
                const int digit = hexDigit(text.at(start + d));
                ok = digit >= 0;
                code = code * 16 + digit;
            }
            if (ok) {
                key += QChar(char16_t(code));
                // Stops on the last digit, as the loop's ++i steps past it: for "%2F" at 0, start
                // is 1 and i becomes 2.
                i = start + digits - 1;
                continue;
            }
        }
        key += ch;
    }
    return key;
}

// The inverse of unescapedKey. Characters up to U+00FF take two hex digits and the rest four, so
// U+00E9 becomes "%E9" and U+20AC becomes "%U20AC".
QByteArray escapedKey(const QString &key)
{
    QByteArray text;
    for (const QChar ch : key) {
        const ushort c = ch.unicode();
        if (c == '/')
            text += '\\';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                 || c == '.')
            text += char(c);
        else if (c <= 0xFF)
            text += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            text += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
    return text;
}

// A value as written: strings separated by commas outside quotes, with C-like escapes.
QStringList unescapedValues(const QString &text)
{
    QStringList values;
    QString current;
    bool quoted = false;
    bool any = false;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
    };
    skipSpaces();
    qsizetype keep = 0; // the length of `current` not counting spaces that may end it
    while (i < text.size()) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
            ++i;
            // Text inside quotes keeps its trailing spaces, while spaces after the closing quote
            // are dropped at the next comma or the end: `"a " , b` gives "a " and "b".
            keep = current.size();
            continue;
        }
        if (ch == QLatin1Char(';') && !quoted)
            break; // the rest of the line is a comment
        if (ch == QLatin1Char(',') && !quoted) {
            values += current.left(keep);
            current.clear();
            keep = 0;
            ++i;
            skipSpaces();
            any = true;
            continue;
        }
        if (ch == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            i += 2;
            switch (next.unicode()) {
            case 'a': current += QLatin1Char('\a'); break;
            case 'b': current += QLatin1Char('\b'); break;
            case 'f': current += QLatin1Char('\f'); break;
            case 'n': current += QLatin1Char('\n'); break;
            case 'r': current += QLatin1Char('\r'); break;
            case 't': current += QLatin1Char('\t'); break;
            case 'v': current += QLatin1Char('\v'); break;
            case 'x': {
                uint code = 0;
                // Takes as many hex digits as follow, not a fixed two, which is why escapedString
                // must also escape a hex digit that comes right after such an escape.
                while (i < text.size() && hexDigit(text.at(i)) >= 0 && code <= 0xFFFF)
                    code = code * 16 + uint(hexDigit(text.at(i++)));
                current += QChar(char16_t(code));
                break;
            }
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                uint code = next.unicode() - '0';
                // Octal digits run on in the same way: "\101" goes 1, 8, 65 and gives "A".
                while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('7')
                       && code <= 0xFFF)
                    code = code * 8 + uint(text.at(i++).unicode() - '0');
                current += QChar(char16_t(code));
                break;
            }
            default:
                current += next; // \" \' \\ \? and anything else stand for themselves
            }
            keep = current.size();
            continue;
        }
        current += ch;
        ++i;
        if (quoted || (ch != QLatin1Char(' ') && ch != QLatin1Char('\t')))
            keep = current.size();
    }
    // Adds the last string. Empty text still gives one empty string, and a trailing comma gives an
    // empty string after it, so the result is never an empty list.
    if (any || !current.isEmpty() || values.isEmpty())
        values += current.left(keep);
    return values;
}

// One string becomes a plain value and several become a QStringList. Only a single string is
// checked for the "@" forms.
QVariant valueOf(const QString &text)
{
    const QStringList values = unescapedValues(text);
    if (values.size() != 1)
        return values;
    const QString &value = values.first();
    if (!value.startsWith(QLatin1Char('@')))
        return value;
    if (value.startsWith(QLatin1String("@@")))
        return value.mid(1);
    if (value == QLatin1String("@Invalid()"))
        return {};
    // The prefix is 11 characters and the closing bracket one more, hence the 12 taken off the
    // size. Latin-1 turns each character up to U+00FF back into one byte.
    if (value.startsWith(QLatin1String("@ByteArray(")) && value.endsWith(QLatin1Char(')')))
        return value.mid(11, value.size() - 12).toLatin1();
    return value;
}

// Writes a string so that unescapedValues reads the same string back.
QByteArray escapedString(const QString &value)
{
    QByteArray text;
    bool quotes = false;
    bool escapeNextDigit = false;
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        if (c == ';' || c == ',' || c == '=')
            quotes = true;
        // Without this the reader would take the digit into the escape before it: U+0001 followed
        // by "a" goes out as "\x1\x61". The flag stays set, so a whole run of hex digits is
        // escaped.
        if (escapeNextDigit && hexDigit(ch) >= 0) {
            text += "\\x" + QByteArray::number(uint(c), 16);
            continue;
        }
        escapeNextDigit = false;
        switch (c) {
        case '\0': text += "\\0"; escapeNextDigit = true; break;
        case '\a': text += "\\a"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '\v': text += "\\v"; break;
        case '"':
        case '\\':
            text += '\\';
            text += char(c);
            break;
        default:
            // QSettings reads UTF-8 up to U+FFFF only: a character beyond goes as its two
            // UTF-16 halves, escaped, as QSettings writes it.
            if (c <= 0x1F || ch.isSurrogate()) {
                text += "\\x" + QByteArray::number(uint(c), 16);
                escapeNextDigit = true;
            } else {
                text += QString(ch).toUtf8();
            }
        }
    }
    // Unquoted, a ";" would start a comment, a "," would split the value, and spaces at either end
    // would be trimmed.
    if (quotes || text.startsWith(' ') || text.endsWith(' '))
        text = '"' + text + '"';
    return text;
}

// Types are not kept: a bool or a number is written as bare text, and valueOf gives it back as a
// string.
QByteArray escapedValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return "@Invalid()";
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString: {
        const QString text = value.toString();
        // Doubling a leading "@" keeps plain text from being read as a special form: "@Invalid()"
        // is written as "@@Invalid()", and valueOf drops the first "@".
        return escapedString(text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text);
    }
    default:
        return escapedString(value.toString());
    }
}

// Tells a line that is no section header (nullopt) from the header of the top-level section (an
// empty string).
std::optional<QString> sectionOf(const QByteArray &trimmed)
{
    if (!trimmed.startsWith('[') || !trimmed.endsWith(']'))
        return std::nullopt;
    const QString name = unescapedKey(QString::fromUtf8(trimmed.mid(1, trimmed.size() - 2).trimmed()));
    return name == kGeneralSection ? QString() : name;
}

bool isComment(const QByteArray &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#');
}

} // namespace

IniText::IniText(const QByteArray &text)
{
    QByteArray body = text;
    // The mark is taken off so that a "[" or a key can be recognised at the start of the first
    // line; text() puts it back.
    if (body.startsWith(kByteOrderMark)) {
        body.remove(0, kByteOrderMark.size());
        byteOrderMark_ = true;
    }
    // Each line keeps its own "\r" (trimmed away wherever a line is read); a line written here
    // ends as the file's first line does.
    const qsizetype firstBreak = body.indexOf('\n');
    carriageReturns_ = firstBreak > 0 && body.at(firstBreak - 1) == '\r';
    lines_ = body.split('\n');
    // A final line break leaves an empty last piece, which is not a line; text() adds that break
    // again.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
    index();
}

// Rebuilds both maps from scratch. When a key appears twice the later line replaces the earlier in
// each, so value() and setValue() work on the same top-level line.
void IniText::index()
{
    values_.clear();
    topLevelLines_.clear();
    QString section;
    for (qsizetype n = 0; n < lines_.size(); ++n) {
        const QByteArray trimmed = lines_.at(n).trimmed();
        if (isComment(trimmed))
            continue;
        if (const std::optional<QString> name = sectionOf(trimmed)) {
            section = *name;
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        // Skips lines with no "=" or with no name before it. They stay in lines_ and are written
        // out again.
        if (equals <= 0)
            continue;
        const QString name = unescapedKey(QString::fromUtf8(trimmed.left(equals).trimmed()));
        const QString key = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        values_.insert(key, valueOf(QString::fromUtf8(trimmed.mid(equals + 1))));
        if (section.isEmpty())
            topLevelLines_.insert(key, n);
    }
}

// A key that is not there gives an invalid QVariant, the same as one stored as "@Invalid()".
QVariant IniText::value(const QString &key) const
{
    return values_.value(key);
}

// Writes to the top level only: a key found solely in a named section is not replaced there, and a
// new top-level line is added.
void IniText::setValue(const QString &key, const QVariant &value)
{
    const QByteArray line = escapedKey(key) + '=' + escapedValue(value);
    if (const auto at = topLevelLines_.constFind(key); at != topLevelLines_.cend()) {
        // The replaced line keeps its own ending, even in a file that mixes both kinds.
        lines_[*at] = line + (lines_.at(*at).endsWith('\r') ? "\r" : "");
    } else {
        // After the last line of the top-level section, or in a new "[General]" at the top.
        qsizetype end = -1;
        qsizetype firstSection = -1;
        bool inTopLevel = true;
        for (qsizetype n = 0; n < lines_.size(); ++n) {
            const QByteArray trimmed = lines_.at(n).trimmed();
            if (const std::optional<QString> name = sectionOf(trimmed)) {
                if (firstSection < 0)
                    firstSection = n;
                inTopLevel = name->isEmpty();
                // The header itself counts, so a key can go straight below an empty "[General]".
                // Comments and blank lines do not move `end`, so those that trail the section stay
                // after the new line.
                if (inTopLevel)
                    end = n;
            } else if (inTopLevel && !isComment(trimmed)) {
                end = n;
            }
        }
        const QByteArray lineEnd = carriageReturns_ ? "\r" : "";
        if (end >= 0) {
            lines_.insert(end + 1, line + lineEnd);
        } else {
            // With no section at all the header goes after whatever comments exist. Otherwise it
            // goes first, so "[View]" becomes "[General]", the new line, a blank line, "[View]".
            const qsizetype at = firstSection < 0 ? lines_.size() : 0;
            lines_.insert(at, "[General]" + lineEnd);
            lines_.insert(at + 1, line + lineEnd);
            if (firstSection >= 0)
                lines_.insert(at + 2, lineEnd);
        }
    }
    index();
}

void IniText::remove(const QString &key)
{
    // The map holds only the last line of a repeated key; each index() brings up the one before,
    // until none is left.
    while (topLevelLines_.contains(key)) {
        lines_.removeAt(topLevelLines_.value(key));
        index();
    }
}

// A text that came without a final line break gets one; no lines at all give no break.
QByteArray IniText::text() const
{
    QByteArray text = byteOrderMark_ ? kByteOrderMark : QByteArray();
    text += lines_.join('\n');
    if (!lines_.isEmpty())
        text += '\n';
    return text;
}

} // namespace tw
