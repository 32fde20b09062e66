/*
 * Splits a header line at its first colon into a trimmed name and value, for bytes and UTF-16 text
 * alike. Both overloads share one template, which reads characters through unitAt(). The caller's
 * rules decide what counts as blank and which malformed lines are refused.
 */
#include "platform/HeaderLine.h"

#include <QChar>

namespace tw {
namespace {

char32_t unitAt(QByteArrayView text, qsizetype i)
{
    // Where char is signed, byte 0xE9 would otherwise widen to a huge value instead of 233.
    return static_cast<unsigned char>(text[i]);
}

char32_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

template <typename View>
View trimmed(View text, BlankTest isBlank)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(unitAt(text, begin)))
        ++begin;
    // The bound on begin ends the loop for text that is all blank, which yields an empty view.
    while (end > begin && isBlank(unitAt(text, end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

template <typename View>
HeaderLine<View> read(View line, const HeaderLineRules &rules)
{
    using Line = HeaderLine<View>;
    if (rules.refuseLeadingBlank && !line.isEmpty() && rules.isBlank(unitAt(line, 0)))
        return {Line::Kind::Refused, {}, {}};
    qsizetype colon = 0;
    while (colon < line.size() && unitAt(line, colon) != U':')
        ++colon;
    if (colon == line.size())
        return {Line::Kind::NoColon, {}, {}};
    if (rules.refuseColonFirst && colon == 0)
        return {Line::Kind::Refused, {}, {}};
    if (rules.refuseBlankBeforeColon && colon > 0 && rules.isBlank(unitAt(line, colon - 1)))
        return {Line::Kind::Refused, {}, {}};
    // Later colons stay in the value: "Host: a:80" gives "Host" and "a:80".
    return {Line::Kind::Field, trimmed(line.first(colon), rules.isBlank),
            trimmed(line.sliced(colon + 1), rules.isBlank)};
}

} // namespace

HeaderLine<QByteArrayView> readHeaderLine(QByteArrayView line, const HeaderLineRules &rules)
{
    return read(line, rules);
}

HeaderLine<QStringView> readHeaderLine(QStringView line, const HeaderLineRules &rules)
{
    return read(line, rules);
}

namespace blanks {

bool asciiSpace(char32_t c)
{
    // The range covers codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
    return c == U' ' || (c >= U'\t' && c <= U'\r');
}

bool spaceOrTab(char32_t c)
{
    return c == U' ' || c == U'\t';
}

bool anySpace(char32_t c)
{
    return QChar::isSpace(c);
}

} // namespace blanks
} // namespace tw
