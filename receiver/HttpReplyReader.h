#pragma once
// HttpReplyReader: reads one HTTP/1.x reply from the bytes of a connection as they arrive,
// within two bounds: the status line and header lines together, and the body. The body may
// be framed by Content-Length, by chunks, or by the end of the connection; whatever the
// framing, bytes past a bound are never kept. Interim 1xx replies are skipped.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace tw {

class HttpReplyReader {
public:
    enum class State { NeedMore, Complete, TooLarge, Malformed };

    HttpReplyReader(qsizetype maxHeadBytes, qint64 maxBodyBytes);

    // Takes the next bytes; answers the state after them. Once the state is not NeedMore it
    // stays, and further bytes are ignored.
    State feed(QByteArrayView bytes);
    // The connection ended: a body framed by the end of the connection is complete, any
    // other unfinished reply is cut short (Malformed).
    State finish();
    State state() const { return state_; }

    int status() const { return status_; }
    // The value of the first header with this name (ASCII letters in any case), if any.
    std::optional<QByteArray> header(QByteArrayView name) const;
    const QByteArray &body() const { return body_; }

private:
    enum class Phase { Head, LengthBody, ChunkSize, ChunkData, ChunkDataEnd, Trailers, CloseBody, Done };

    State readHead();
    State readBody();
    State appendBody(QByteArrayView bytes);
    // Moves up to remaining_ pending bytes into the body.
    State takeCounted();
    // One line (without its line end) from pending_, or nothing until a whole line is there.
    std::optional<QByteArray> takeLine(qsizetype maxLength, bool *tooLong);

    const qsizetype maxHeadBytes_;
    const qint64 maxBodyBytes_;
    State state_ = State::NeedMore;
    Phase phase_ = Phase::Head;
    QByteArray pending_; // received and not yet consumed
    int status_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    qint64 remaining_ = 0; // of the current chunk, or of a length-framed body
};

} // namespace tw
