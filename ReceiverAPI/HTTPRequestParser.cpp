#include "ReceiverAPI/HTTPRequestParser.h"

#include "platform/HeaderLine.h"
#include "platform/UnicodeText.h"

#include <limits>

namespace tw {
namespace {

constexpr QByteArrayView kHeadEnd("\r\n\r\n");
const QString kContentLength = QStringLiteral("content-length");
// Fields that hold one value: two of them (a wrong token, then the right one) would leave it
// to each reader which one counts.
const QStringList kSingleFields{QStringLiteral("authorization"), QStringLiteral("host")};

// NUL, CR and LF never belong in a header line: a reader that stops at NUL, or takes a lone
// CR or LF for a line end, reads a different request.
bool hasControlBreak(const QString &line)
{
    for (const QChar c : line) {
        if (c == u'\0' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// A request's header lines: white space trimmed (line ends are not white space here). White
// space between a name and its colon, and a line that starts with white space (the obsolete
// folding of a line into the one before), are refused: a proxy in front may read such lines
// differently, which is how requests are smuggled past it.
constexpr HeaderLineRules kRequestHeaderRules{unicode::isWhiteSpace, true, true, false};

// A whole decimal number: optional sign, ASCII digits only, within 64-bit signed range.
std::optional<qint64> parseContentLength(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits as well.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

HTTPRequestParser::State HTTPRequestParser::State::complete(HTTPRequest request)
{
    State state;
    state.kind_ = Kind::Complete;
    state.request_ = std::move(request);
    return state;
}

HTTPRequestParser::State HTTPRequestParser::State::failed(APIError error)
{
    State state;
    state.kind_ = Kind::Failed;
    state.error_ = std::move(error);
    return state;
}

HTTPRequestParser::HTTPRequestParser(qsizetype maxHeaderBytes, qsizetype maxBodyBytes)
    : maxHeaderBytes_(maxHeaderBytes)
    , maxBodyBytes_(maxBodyBytes)
{
}

HTTPRequestParser::State HTTPRequestParser::parse(QByteArrayView bytes)
{
    if (final_)
        return *final_;
    buffer_.append(bytes.data(), bytes.size());
    State state = evaluate();
    if (!state.isNeedMore())
        final_ = state;
    return state;
}

HTTPRequestParser::State HTTPRequestParser::evaluate()
{
    if (!head_) {
        // Only the new bytes (and the three before them) can complete the blank line.
        const qsizetype found = QByteArrayView(buffer_).indexOf(kHeadEnd, searchFrom_);
        if (found < 0) {
            searchFrom_ = std::max<qsizetype>(0, buffer_.size() - (kHeadEnd.size() - 1));
            if (buffer_.size() > maxHeaderBytes_)
                return State::failed(RequestErrors::headersTooLarge());
            return State::needMore();
        }
        if (found > maxHeaderBytes_)
            return State::failed(RequestErrors::headersTooLarge());
        if (auto error = readHead(found))
            return State::failed(std::move(*error));
    }

    const Head &head = *head_;
    if (buffer_.size() - head.bodyOffset < head.contentLength)
        return State::needMore();

    HTTPRequest request;
    request.method = head.method.toUpper();
    Target target = parseTarget(head.target);
    request.pathSegments = std::move(target.pathSegments);
    request.query = std::move(target.query);
    request.repeatedQueryKeys = std::move(target.repeatedQueryKeys);
    request.headers = head.headers;
    request.body = buffer_.mid(head.bodyOffset, head.contentLength);
    return State::complete(std::move(request));
}

std::optional<APIError> HTTPRequestParser::readHead(qsizetype headEnd)
{
    const QByteArrayView headBytes(buffer_.constData(), headEnd);
    if (!unicode::isValidUtf8(headBytes))
        return RequestErrors::headersNotUtf8();
    const QString text = QString::fromUtf8(headBytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"));

    const QStringList pieces = lines.front().split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() != 3 || !pieces[2].startsWith(QStringLiteral("HTTP/1.")))
        return RequestErrors::malformedRequestLine();

    Head head;
    head.method = pieces[0];
    head.target = pieces[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        if (hasControlBreak(line))
            return RequestErrors::controlCharacterInHeader();
        const HeaderLine field = readHeaderLine(QStringView(line), kRequestHeaderRules);
        if (!field.isField())
            return RequestErrors::malformedHeaderLine();
        const QString name = field.name.toString().toLower();
        const QString value = field.value.toString();
        if (kSingleFields.contains(name) && head.headers.contains(name))
            return RequestErrors::repeatedHeader(field.name.toString());
        // Two lengths that differ leave the body's end open to interpretation: refused.
        if (name == kContentLength && head.headers.contains(name) && head.headers.value(name) != value)
            return RequestErrors::invalidContentLength();
        head.headers.insert(name, value);
    }

    if (head.headers.contains(QStringLiteral("transfer-encoding")))
        return RequestErrors::chunkedNotSupported();

    qint64 length = 0;
    const auto lengthHeader = head.headers.constFind(kContentLength);
    if (lengthHeader != head.headers.constEnd()) {
        const auto parsed = parseContentLength(*lengthHeader);
        if (!parsed || *parsed < 0)
            return RequestErrors::invalidContentLength();
        length = *parsed;
    }
    if (length > maxBodyBytes_)
        return RequestErrors::bodyTooLarge(maxBodyBytes_);

    head.bodyOffset = headEnd + kHeadEnd.size();
    head.contentLength = length;
    head_ = std::move(head);
    return std::nullopt;
}

} // namespace tw
