#pragma once
// HTTPRequestParser: reads one HTTP/1.1 request from the bytes of a connection as they arrive.
// It keeps a cursor, so the work for a request grows linearly with its size however the
// bytes are split across reads; its outcome depends only on the bytes and the two limits.

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/HTTPRequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>

namespace tw {

// Largest request line plus headers, counted up to the blank line.
inline constexpr qsizetype kMaxHeaderBytes = 16384;
// Largest body the application accepts.
inline constexpr qsizetype kMaxBodyBytes = 65536;

class HTTPRequestParser {
public:
    class State {
    public:
        enum class Kind { NeedMore, Complete, Failed };

        static State needMore() { return State(); }
        static State complete(HTTPRequest request);
        static State failed(APIError error);

        Kind kind() const { return kind_; }
        bool isNeedMore() const { return kind_ == Kind::NeedMore; }
        bool isComplete() const { return kind_ == Kind::Complete; }
        bool isFailed() const { return kind_ == Kind::Failed; }
        const HTTPRequest &request() const { return request_; } // Complete only
        const APIError &error() const { return error_; }        // Failed only

        bool operator==(const State &) const = default;

    private:
        Kind kind_ = Kind::NeedMore;
        HTTPRequest request_;
        APIError error_;
    };

    HTTPRequestParser(qsizetype maxHeaderBytes = kMaxHeaderBytes, qsizetype maxBodyBytes = kMaxBodyBytes);

    // Appends bytes and evaluates what has arrived so far. Once the result is Complete or
    // Failed it stays so, and further bytes are not kept.
    State parse(QByteArrayView bytes);

    qsizetype maxHeaderBytes() const { return maxHeaderBytes_; }
    qsizetype maxBodyBytes() const { return maxBodyBytes_; }
    const QByteArray &buffer() const { return buffer_; }

    // A request target's percent-decoded path segments and decoded query items.
    struct Target {
        QStringList pathSegments;
        QMap<QString, QString> query;
        QStringList repeatedQueryKeys;
    };
    static Target parseTarget(const QString &target);

private:
    struct Head {
        QString method;
        QString target;
        QMap<QString, QString> headers;
        qsizetype bodyOffset = 0;
        qsizetype contentLength = 0;
    };

    State evaluate();
    // Reads the request line and headers once the blank line has been found at headEnd.
    std::optional<APIError> readHead(qsizetype headEnd);

    qsizetype maxHeaderBytes_;
    qsizetype maxBodyBytes_;
    QByteArray buffer_;
    qsizetype searchFrom_ = 0;   // where the search for the blank line resumes
    std::optional<Head> head_;   // present once the head has been read and accepted
    std::optional<State> final_; // Complete or Failed, once reached
};

} // namespace tw
