#pragma once
// HTTPResponse: one reply of the local API and its exact bytes on the wire. Every reply
// closes the connection; serialisation adds Content-Length and Connection itself.

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tw {

inline constexpr const char *kJSONContentType = "application/json; charset=utf-8";

struct HTTPResponse {
    int status = 200;
    QList<std::pair<QString, QString>> headers; // written in this order
    QByteArray body;

    // Status line, headers in order, Content-Length, "Connection: close", blank line, body.
    QByteArray serialized() const;
    // The value of the first header with this name, ignoring letter case.
    std::optional<QString> headerValue(const QString &name) const;

    static QString reasonPhrase(int status);
    // status with one "Content-Type: application/json; charset=utf-8" header and the value
    // written by apiJSONEncoder, or "{}" when it cannot be written.
    static HTTPResponse json(const JSONValue &value, int status);
    // The error reply: the JSON of its ErrorEnvelope, plus WWW-Authenticate on 401 and
    // Retry-After when the error carries a retry time.
    static HTTPResponse error(const APIError &error);

    bool operator==(const HTTPResponse &) const = default;
};

} // namespace tw
