// Request targets: path segments and query items, percent-decoded.

#include "ReceiverAPI/HTTPRequest.h"
#include "ReceiverAPI/HTTPRequestParser.h"
#include "platform/UnicodeText.h"

#include <optional>

namespace tw {
namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit, so callers must test the sign
// before they do arithmetic with it.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Each "%" with two hex digits stands for one byte, read as UTF-8; nothing when a "%" is
// not followed by two hex digits or the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    // Text without a "%" is returned as it is, which also skips the UTF-8 check below.
    if (!text.contains(u'%'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Both digits must lie inside the text: for "%4" the size is 2 and i + 2 is 2, so it is
        // refused before the reads below.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(char16_t(static_cast<unsigned char>(utf8[i + 1])));
        const int low = hexValue(char16_t(static_cast<unsigned char>(utf8[i + 2])));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the byte for "/". The loop's own ++i steps over the "%",
        // so adding 2 covers the digits.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Checked once at the end because one character may be spread over several escapes, as in
    // "%C3%A9".
    if (!unicode::isValidUtf8(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Plus signs turn into spaces before decoding, so an escaped plus survives: "a+b%2Bc" becomes "a
// b+c". When decoding fails the untouched text comes back, pluses included.
QString decodedQueryPart(const QString &text)
{
    QString spaced = text;
    spaced.replace(u'+', u' ');
    return percentDecoded(spaced).value_or(text);
}

} // namespace

// Splits first and decodes afterwards, so an escaped "/", "&" or "=" stays inside its piece. Empty
// path pieces are dropped: "/a//b/" gives "a" and "b". A piece that cannot be decoded is kept as
// written, so parsing has no failure result.
HTTPRequestParser::Target HTTPRequestParser::parseTarget(const QString &target)
{
    const qsizetype mark = target.indexOf(u'?');
    const QString path = mark < 0 ? target : target.left(mark);

    Target parsed;
    for (const QString &piece : path.split(u'/', Qt::SkipEmptyParts))
        parsed.pathSegments.append(percentDecoded(piece).value_or(piece));

    if (mark >= 0) {
        for (const QString &item : target.mid(mark + 1).split(u'&', Qt::SkipEmptyParts)) {
            // The first "=" divides the item: "a=b=c" has key "a" and value "b=c". Without one,
            // the whole item is the key and the value is empty.
            const qsizetype equals = item.indexOf(u'=');
            const QString key = decodedQueryPart(equals < 0 ? item : item.left(equals));
            const QString value = equals < 0 ? QString() : item.mid(equals + 1);
            // This must run before the insert below, which would make the key look repeated at its
            // first use. The second test lists a key once even if it comes three times.
            if (parsed.query.contains(key) && !parsed.repeatedQueryKeys.contains(key))
                parsed.repeatedQueryKeys.append(key);
            parsed.query.insert(key, decodedQueryPart(value));
        }
    }
    return parsed;
}

// The method is stored in upper case and header names in lower case, so code that looks them up
// must use those forms.
HTTPRequest::HTTPRequest(const QString &method, const QString &target, const QMap<QString, QString> &headers,
                         QByteArray body)
    : method(method.toUpper())
    , body(std::move(body))
{
    HTTPRequestParser::Target parsed = HTTPRequestParser::parseTarget(target);
    pathSegments = std::move(parsed.pathSegments);
    query = std::move(parsed.query);
    repeatedQueryKeys = std::move(parsed.repeatedQueryKeys);
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        this->headers.insert(it.key().toLower(), it.value());
}

} // namespace tw
