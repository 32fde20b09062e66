#pragma once
// RTSP as the AirPlay sender speaks it: request bytes out, replies parsed from a stream buffer.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <map>
#include <optional>

namespace tw {

using RTSPHeaders = QList<QPair<QString, QString>>;

struct RTSPRequest {
    QString method;
    QString uri;
    RTSPHeaders headers; // the request's own headers, in order
    QByteArray body;
};

struct RTSPResponse {
    int status = 0;
    QString reason;                      // the status line after the code; may be empty
    std::map<QString, QString> headers;  // lower-cased names, trimmed names and values
    QByteArray body;

    // The value of a header, by any spelling of its name.
    std::optional<QString> header(const QString &name) const;

    friend bool operator==(const RTSPResponse &, const RTSPResponse &) = default;
};

struct ParsedRTSPResponse {
    RTSPResponse response;
    qsizetype consumed = 0; // bytes of the buffer the reply took
};

// A reply may not be bigger than this; a peer that sends more gets the exchange ended.
inline constexpr qsizetype kMaxRTSPHeadBytes = 16 * 1024;
inline constexpr qsizetype kMaxRTSPBodyBytes = 64 * 1024;

// The request's bytes: request line with CSeq, base headers, the request's own headers,
// Content-Length last when there is a body, an empty line, the body.
QByteArray rtspRequestData(int cseq, const RTSPHeaders &baseHeaders, const RTSPRequest &request);

// The first reply in buffer, or none while it is incomplete (an unreadable status line never
// completes). Throws RAOPError protocolError("oversized RTSP reply") for a head over 16 KiB, a
// Content-Length that is negative or over 64 KiB, or a buffer that has grown past what any
// acceptable reply could take.
std::optional<ParsedRTSPResponse> parseRTSPResponse(const QByteArray &buffer);

// Optional sign and decimal digits, as a 64-bit integer; none for anything else or overflow.
std::optional<qint64> parseDecimalInt(QStringView text);

// Text without leading and trailing spaces and tabs.
QString trimSpacesAndTabs(QStringView text);

} // namespace tw
