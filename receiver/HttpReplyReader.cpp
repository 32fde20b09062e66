/*
 * Parses an HTTP/1.x reply step by step from whatever pieces the connection delivers. feed()
 * gathers bytes in pending_ and hands them to the head or the body reader according to phase_,
 * which moves from the head to a body that is counted, chunked or ended by the close of the
 * connection. finish() tells the reader that the connection has ended. Once the state is no longer
 * NeedMore it is final, and further input is ignored. Size limits are checked on the way, so an
 * oversized reply is refused before it is complete.
 */
#include "receiver/HttpReplyReader.h"

#include "platform/HeaderLine.h"

#include <limits>

namespace tw {
namespace {

// Longest chunk-size line and trailer line taken.
constexpr qsizetype kMaxChunkLine = 1024;

// A reply's header lines: ASCII blanks trimmed; a line without a name before its colon is
// malformed.
constexpr HeaderLineRules kReplyHeaderRules{blanks::asciiSpace, false, false, true};

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && QByteArrayView(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Checks the characters itself because toLongLong also accepts signs, and a "0x" prefix in base
// 16. "1A" in base 16 gives 26; "+5", "0x10", an empty text and a value too large for qint64 give
// nothing.
std::optional<qint64> parseNumber(QByteArrayView text, int base)
{
    const QByteArray trimmed = text.trimmed().toByteArray();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (char c : trimmed) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hex))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, base);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

HttpReplyReader::HttpReplyReader(qsizetype maxHeadBytes, qint64 maxBodyBytes)
    : maxHeadBytes_(maxHeadBytes), maxBodyBytes_(maxBodyBytes)
{
}

// When a header is repeated, its first occurrence is returned.
std::optional<QByteArray> HttpReplyReader::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers_)
        if (equalsIgnoringAsciiCase(key, name))
            return value;
    return std::nullopt;
}

HttpReplyReader::State HttpReplyReader::feed(QByteArrayView bytes)
{
    if (state_ != State::NeedMore)
        return state_;
    // Only the unread part of a head or of a framing line stays here between calls; body
    // bytes move on to the body at once.
    pending_.append(bytes);
    state_ = phase_ == Phase::Head ? readHead() : readBody();
    return state_;
}

HttpReplyReader::State HttpReplyReader::finish()
{
    if (state_ != State::NeedMore)
        return state_;
    // Only a body without a declared length may end with the connection; in any other unfinished
    // phase the reply was cut short.
    if (phase_ == Phase::CloseBody) {
        phase_ = Phase::Done;
        state_ = State::Complete;
    } else {
        state_ = State::Malformed;
    }
    return state_;
}

// Takes one line off pending_, without its LF or CRLF. No result with tooLong false means that the
// line's end has not arrived yet; the partial line stays for the next call. tooLong can also be
// set beside a returned line, so callers have to look at both.
std::optional<QByteArray> HttpReplyReader::takeLine(qsizetype maxLength, bool *tooLong)
{
    const qsizetype end = pending_.indexOf('\n');
    if (end < 0) {
        *tooLong = pending_.size() > maxLength;
        return std::nullopt;
    }
    *tooLong = end > maxLength;
    QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

HttpReplyReader::State HttpReplyReader::readHead()
{
    // The whole head must be there before it is read, and it is bounded as a whole.
    qsizetype end = pending_.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    // A head may also end with bare line feeds. The earlier of the two separators counts, as the
    // later one may already belong to the body.
    if (const qsizetype bare = pending_.indexOf("\n\n"); bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        separator = 2;
    }
    if (end < 0)
        return pending_.size() > maxHeadBytes_ ? State::TooLarge : State::NeedMore;
    // Needed besides the check above, because an oversized head can arrive complete in a single
    // call.
    if (end > maxHeadBytes_)
        return State::TooLarge;
    const QByteArray head = pending_.left(end);
    pending_.remove(0, end + separator);

    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QList<QByteArray> statusLine = lines.front().split(' ');
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1.") || statusLine[1].size() != 3)
        return State::Malformed;
    const auto status = parseNumber(statusLine[1], 10);
    if (!status)
        return State::Malformed;
    // Drops the headers of an interim reply, which must not mix with those of the final one.
    headers_.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const HeaderLine field = readHeaderLine(QByteArrayView(lines[i]), kReplyHeaderRules);
        if (!field.isField())
            return State::Malformed;
        headers_.append({field.name.toByteArray(), field.value.toByteArray()});
    }
    status_ = static_cast<int>(*status);
    // phase_ is still Head, so if the final head has not arrived yet, the next feed() carries on
    // from here.
    if (status_ >= 100 && status_ < 200)
        return readHead(); // an interim reply: the real one follows

    // These statuses never have a body, whatever length their headers declare.
    if (status_ == 204 || status_ == 304) {
        phase_ = Phase::Done;
        return State::Complete;
    }
    // Looked up before Content-Length, so chunked framing wins when both are present. Chunked has
    // to be the last coding, since it is what marks the end of the body.
    if (const auto encoding = header("Transfer-Encoding")) {
        if (!encoding->trimmed().toLower().endsWith("chunked"))
            return State::Malformed;
        phase_ = Phase::ChunkSize;
    } else if (const auto length = header("Content-Length")) {
        const auto value = parseNumber(*length, 10);
        if (!value)
            return State::Malformed;
        // Refuses on the declared length, before any of the body is taken in.
        if (*value > maxBodyBytes_)
            return State::TooLarge;
        remaining_ = *value;
        phase_ = Phase::LengthBody;
    } else {
        phase_ = Phase::CloseBody;
    }
    // pending_ may already hold the start of the body. A declared length of 0 completes here at
    // once, without further input.
    return readBody();
}

HttpReplyReader::State HttpReplyReader::appendBody(QByteArrayView bytes)
{
    if (body_.size() + bytes.size() > maxBodyBytes_)
        return State::TooLarge;
    body_.append(bytes);
    // NeedMore means only that the bytes fitted; callers decide whether the body is finished.
    return State::NeedMore;
}

HttpReplyReader::State HttpReplyReader::takeCounted()
{
    // Never takes more than the counted bytes. With 10 remaining and 4 pending it takes 4 and
    // leaves 6; if 8 more arrive, it takes 6 and leaves 2 for whatever follows.
    const qsizetype take = static_cast<qsizetype>(std::min<qint64>(remaining_, pending_.size()));
    if (const State state = appendBody(QByteArrayView(pending_).first(take)); state != State::NeedMore)
        return state;
    pending_.remove(0, take);
    remaining_ -= take;
    return State::NeedMore;
}

HttpReplyReader::State HttpReplyReader::readBody()
{
    // Each pass returns or moves past one piece of framing, so one call can consume several
    // chunks. A break leaves only the switch and goes round again with the new phase.
    while (true) {
        bool tooLong = false;
        switch (phase_) {
        case Phase::Head:
        case Phase::Done:
            return State::Complete;
        case Phase::CloseBody: {
            const State state = appendBody(pending_);
            pending_.clear();
            return state;
        }
        case Phase::LengthBody:
            if (const State state = takeCounted(); state != State::NeedMore || remaining_ > 0)
                return state;
            phase_ = Phase::Done;
            return State::Complete;
        case Phase::ChunkSize: {
            const auto line = takeLine(kMaxChunkLine, &tooLong);
            if (tooLong)
                return State::Malformed;
            if (!line)
                return State::NeedMore;
            // Anything after a semicolon is a chunk extension and is ignored: "1A;x=y" is a chunk
            // of 26 bytes.
            const auto size = parseNumber(line->left(line->indexOf(';') < 0 ? line->size() : line->indexOf(';')), 16);
            if (!size)
                return State::Malformed;
            if (body_.size() + *size > maxBodyBytes_)
                return State::TooLarge;
            remaining_ = *size;
            // A chunk of size 0 marks the end of the data; only trailer lines and an empty line
            // follow.
            phase_ = *size == 0 ? Phase::Trailers : Phase::ChunkData;
            break;
        }
        case Phase::ChunkData:
            if (const State state = takeCounted(); state != State::NeedMore || remaining_ > 0)
                return state;
            phase_ = Phase::ChunkDataEnd;
            break;
        // The line break after a chunk's data is read as a line that must be empty; any other
        // bytes there mean that the chunk size was wrong.
        case Phase::ChunkDataEnd: {
            const auto line = takeLine(kMaxChunkLine, &tooLong);
            if (!line)
                return tooLong ? State::Malformed : State::NeedMore;
            if (!line->isEmpty())
                return State::Malformed;
            phase_ = Phase::ChunkSize;
            break;
        }
        // Trailer lines are read and dropped until the empty line that ends the reply; they do not
        // reach headers_.
        case Phase::Trailers: {
            const auto line = takeLine(kMaxChunkLine, &tooLong);
            if (tooLong)
                return State::Malformed;
            if (!line)
                return State::NeedMore;
            if (line->isEmpty()) {
                phase_ = Phase::Done;
                return State::Complete;
            }
            break;
        }
        }
    }
}

} // namespace tw
