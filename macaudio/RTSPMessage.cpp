/*
 * Turns requests into bytes and takes replies out of a growing receive buffer. The reply parser is
 * meant to be called again as bytes arrive: it returns none until a whole reply is there, then the
 * reply with the number of bytes it used. It keeps nothing between calls and starts from the front
 * of the buffer each time. Size limits on head and body turn endless or oversized input into a
 * protocol error. The small number and blank helpers are shared with the Transport parser.
 */
#include "macaudio/RTSPMessage.h"

#include "macaudio/RAOPError.h"
#include "platform/HeaderLine.h"

#include <charconv>
#include <limits>

namespace tw {

namespace {

// A reply's header lines: spaces and tabs trimmed; a line without a colon is passed over.
constexpr HeaderLineRules kRTSPHeaderRules{blanks::spaceOrTab};

RAOPError oversized() { return RAOPError::protocolError(QStringLiteral("oversized RTSP reply")); }

bool isDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Splits the status line into at most three parts: two pieces, then the rest after the
// space that ends the second.
QList<QStringView> statusParts(QStringView line)
{
    QList<QStringView> parts;
    qsizetype i = 0;
    while (parts.size() < 2) {
        while (i < line.size() && line[i] == QLatin1Char(' '))
            ++i;
        if (i >= line.size())
            return parts;
        const qsizetype start = i;
        while (i < line.size() && line[i] != QLatin1Char(' '))
            ++i;
        parts.append(line.mid(start, i - start));
    }
    // The index rests on the space after the second piece. Only that one is skipped, so "RTSP/1.0
    // 404 Not Found" keeps "Not Found" whole as the third part.
    if (i + 1 < line.size())
        parts.append(line.mid(i + 1));
    return parts;
}

} // namespace

std::optional<qint64> parseDecimalInt(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        text = text.mid(1);
    }
    // Checked after one sign is removed, so "", "+", "--5" and " 5" all give none.
    if (!isDigits(text))
        return std::nullopt;
    const QByteArray digits = text.toLatin1();
    quint64 magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The text is known to be digits, so a failure here means the number does not fit in 64 bits.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    // The negative range reaches one further: -9223372036854775808 is accepted, while the same
    // digits without the sign are not.
    if (magnitude > maxPositive + (negative ? 1 : 0))
        return std::nullopt;
    // Negating while still unsigned avoids signed overflow for the lowest value.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

QString trimSpacesAndTabs(QStringView text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    // Stopping at start makes text of blanks alone come out empty.
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

std::optional<QString> RTSPResponse::header(const QString &name) const
{
    // The parser stores names in lower case, so lowering the name here makes the lookup ignore
    // case.
    const auto it = headers.find(name.toLower());
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

QByteArray rtspRequestData(int cseq, const RTSPHeaders &baseHeaders, const RTSPRequest &request)
{
    QString head = request.method + QLatin1Char(' ') + request.uri + QStringLiteral(" RTSP/1.0\r\nCSeq: ")
        + QString::number(cseq) + QStringLiteral("\r\n");
    // The shared headers go first, then the request's own. A name present in both is written
    // twice, not replaced.
    for (const RTSPHeaders *list : {&baseHeaders, &request.headers})
        for (const auto &[name, value] : *list)
            head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    // The length counts the body's bytes, and an empty body gets no such header.
    if (!request.body.isEmpty())
        head += QStringLiteral("Content-Length: ") + QString::number(request.body.size()) + QStringLiteral("\r\n");
    head += QStringLiteral("\r\n");
    return head.toUtf8() + request.body;
}

std::optional<ParsedRTSPResponse> parseRTSPResponse(const QByteArray &buffer)
{
    // No acceptable reply is longer than this; a buffer beyond it never completes.
    constexpr qsizetype maxReply = kMaxRTSPHeadBytes + 4 + kMaxRTSPBodyBytes;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // The blank line takes 4 bytes, so a head of exactly the maximum length may still be
        // completed at one byte less than this size.
        if (buffer.size() >= kMaxRTSPHeadBytes + 4)
            throw oversized();
        return std::nullopt;
    }
    if (headEnd > kMaxRTSPHeadBytes)
        throw oversized();
    // None asks the caller for more bytes. An unreadable status line ends here too, so it is
    // reported as an error only once the buffer passes the overall limit.
    auto incomplete = [&]() -> std::optional<ParsedRTSPResponse> {
        if (buffer.size() > maxReply)
            throw oversized();
        return std::nullopt;
    };

    // Only the head is decoded as text; the body stays raw bytes.
    const QString head = QString::fromUtf8(buffer.constData(), headEnd);
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    const QList<QStringView> parts = statusParts(lines.first());
    if (parts.size() < 2 || !parts[0].startsWith(QLatin1String("RTSP/")))
        return incomplete();
    const auto status = parseDecimalInt(parts[1]);
    // The range is checked before the value is narrowed to int.
    if (!status || *status < std::numeric_limits<int>::min() || *status > std::numeric_limits<int>::max())
        return incomplete();

    RTSPResponse response;
    response.status = int(*status);
    if (parts.size() > 2)
        response.reason = parts[2].toString();
    // Starts after the status line. When a header is repeated, the last value wins.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const HeaderLine field = readHeaderLine(QStringView(lines[i]), kRTSPHeaderRules);
        if (field.isField())
            response.headers[field.name.toString().toLower()] = field.value.toString();
    }

    qint64 length = 0;
    if (const auto value = response.header(QStringLiteral("content-length"))) {
        // A number out of range (negative, too big, or beyond 64 bits) is refused; text that is
        // no number at all counts as no length.
        const auto parsed = parseDecimalInt(*value);
        // The sign is removed so that a number too long for 64 bits, such as
        // "-99999999999999999999", is still recognised as digits and refused, while "abc" leaves
        // the length at 0.
        const QStringView unsigned_ = QStringView(*value).mid(value->startsWith(QLatin1Char('+'))
                                                                  || value->startsWith(QLatin1Char('-')) ? 1 : 0);
        if ((parsed && (*parsed < 0 || *parsed > kMaxRTSPBodyBytes)) || (!parsed && isDigits(unsigned_)))
            throw oversized();
        length = parsed.value_or(0);
    }
    const qsizetype bodyStart = headEnd + 4;
    // With a head of 40 bytes the body starts at 44; a buffer of 100 then holds 56 body bytes, so
    // a length of 60 has to wait.
    if (buffer.size() - bodyStart < length)
        return incomplete();
    response.body = buffer.mid(bodyStart, length);
    // The second value is where this reply ends. Bytes after it are left out of the body and may
    // be the start of the next reply.
    return ParsedRTSPResponse{std::move(response), bodyStart + length};
}

} // namespace tw
