/*
 * Builds API replies and turns them into HTTP/1.1 bytes. An error reply is first made as a JSON
 * reply from its envelope and then gains the headers that its status or retry time calls for.
 * Content-Length and Connection are not kept in the header list but written during serialisation,
 * so code that fills the list must leave them out.
 */
#include "ReceiverAPI/HTTPResponse.h"

#include "ReceiverAPI/APIJSONEncoder.h"

namespace tw {
namespace {

constexpr const char *kAuthenticateChallenge = "Bearer realm=\"Tonewick\"";

} // namespace

QByteArray HTTPResponse::serialized() const
{
    QByteArray out;
    // 128 bytes is room set aside for the status line and headers; a longer head still fits, as
    // the array grows.
    out.reserve(128 + body.size());
    out.append("HTTP/1.1 ");
    out.append(QByteArray::number(status));
    out.append(' ');
    out.append(reasonPhrase(status).toUtf8());
    out.append("\r\n");
    for (const auto &[name, value] : headers) {
        out.append(name.toUtf8());
        out.append(": ");
        out.append(value.toUtf8());
        out.append("\r\n");
    }
    out.append("Content-Length: ");
    // The body is already encoded, so its size is the byte count that Content-Length needs.
    out.append(QByteArray::number(body.size()));
    out.append("\r\n");
    // The first line end closes the Connection header and the second is the blank line that ends
    // the head.
    out.append("Connection: close\r\n\r\n");
    out.append(body);
    return out;
}

// Searches the stored list, so Content-Length and Connection are not found here unless someone
// added them.
std::optional<QString> HTTPResponse::headerValue(const QString &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QString HTTPResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 204: return QStringLiteral("No Content");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 408: return QStringLiteral("Request Timeout");
    case 413: return QStringLiteral("Content Too Large");
    case 422: return QStringLiteral("Unprocessable Content");
    case 429: return QStringLiteral("Too Many Requests");
    case 431: return QStringLiteral("Request Header Fields Too Large");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    // Gives unlisted codes a phrase too: 418 becomes "Status 418".
    default: return QStringLiteral("Status %1").arg(status);
    }
}

HTTPResponse HTTPResponse::json(const JSONValue &value, int status)
{
    HTTPResponse response;
    response.status = status;
    response.headers.append({QStringLiteral("Content-Type"), QString::fromLatin1(kJSONContentType)});
    try {
        response.body = apiJSONEncoder().encode(value);
    } catch (const JSONEncodingError &) {
        // The status and Content-Type were set before the attempt, so they stay as they are when
        // the body falls back to "{}".
        response.body = QByteArrayLiteral("{}");
    }
    return response;
}

HTTPResponse HTTPResponse::error(const APIError &error)
{
    HTTPResponse response = json(ErrorEnvelope{error}.toJSON(), error.status);
    // HTTP requires a 401 reply to name the authentication scheme the client should use.
    if (error.status == 401)
        response.headers.append({QStringLiteral("WWW-Authenticate"), QString::fromLatin1(kAuthenticateChallenge)});
    // Tests whether a time is present, not its value, so a wait of 0 seconds is still sent.
    if (error.retryAfterSeconds)
        response.headers.append({QStringLiteral("Retry-After"), QString::number(*error.retryAfterSeconds)});
    return response;
}

} // namespace tw
