#pragma once
// APIError: every failure the local API reports, from the parser, the router, the body
// readers and the ReceiverControl implementation, carried as one value and thrown as an exception.

#include "ReceiverAPI/JSONValue.h"

#include "platform/UserFacingError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace tw {

class APIError : public UserFacingError {
public:
    APIError() = default;
    APIError(int status, QString code, QString message, std::optional<double> cap = std::nullopt,
             std::optional<QStringList> validNames = std::nullopt,
             std::optional<int> retryAfterSeconds = std::nullopt);

    int status = 0;                       // HTTP status of the reply that carries the error
    QString code;                         // stable lower_snake_case code, for programs
    QString message;                      // text for people
    std::optional<double> cap;            // the volume cap in dB ("volume_above_cap" only)
    std::optional<QStringList> validNames; // names the caller may use instead
    std::optional<int> retryAfterSeconds; // whole seconds to wait (rate limiting only)

    // The localized description: the message.
    QString errorDescription() const override { return message; }
    const char *what() const noexcept override;

    // The text form of a dB number inside messages: no decimals when whole, else one, as far
    // as that text stands for the very number (see sentenceNumber).
    static QString formatDb(double value);
    // 422 "volume_above_cap" for a requested volume above the cap.
    static APIError volumeAboveCap(double requested, double cap);

    // JSON form: "status", "code", "message" always; the optional keys only when present.
    JSONValue toJSON() const;
    // Requires "status", "code" and "message"; optional keys may be missing or null.
    static std::optional<APIError> fromJSON(const JSONValue &value);

    bool operator==(const APIError &other) const;

private:
    mutable QByteArray whatText_;
};

// The body of every error reply: {"error": <APIError>}.
struct ErrorEnvelope {
    APIError error;

    JSONValue toJSON() const;
    static std::optional<ErrorEnvelope> fromJSON(const JSONValue &value);
    bool operator==(const ErrorEnvelope &) const = default;
};

// The errors that the request side of the server raises.
namespace RequestErrors {
APIError headersTooLarge();
APIError headersNotUtf8();
APIError malformedRequestLine();
APIError malformedHeaderLine();
// A header that may appear once (Authorization, Host) came twice; name as the request spelt it.
APIError repeatedHeader(const QString &name);
// A header line holds NUL, or a CR or LF of its own.
APIError controlCharacterInHeader();
APIError invalidContentLength();
APIError chunkedNotSupported();
APIError bodyTooLarge(qint64 maxBodyBytes);
APIError timeout();
} // namespace RequestErrors

} // namespace tw
