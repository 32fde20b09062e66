/*
 * Builds the API's errors and converts them to and from JSON, either bare or wrapped by
 * ErrorEnvelope under an "error" key. Writing leaves out optional members that are empty. Reading
 * is all or nothing: one member of the wrong type rejects the whole error, while unknown keys are
 * ignored. The RequestErrors functions keep status, code and text together; several of them share
 * the code malformed_request and differ only in the message.
 */
#include "ReceiverAPI/APIError.h"

#include "platform/SentenceNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tw {

APIError::APIError(int status, QString code, QString message, std::optional<double> cap,
                   std::optional<QStringList> validNames, std::optional<int> retryAfterSeconds)
    : status(status)
    , code(std::move(code))
    , message(std::move(message))
    , cap(cap)
    , validNames(std::move(validNames))
    , retryAfterSeconds(retryAfterSeconds)
{
}

// The UTF-8 bytes are stored in a mutable member because a pointer into a temporary would dangle
// on return. The pointer holds until the next call on this object or until the object is
// destroyed.
const char *APIError::what() const noexcept
{
    whatText_ = message.toUtf8();
    return whatText_.constData();
}

// Comparing the value with its rounded self picks the decimals: -30.0 asks for none, -30.5 for
// one.
QString APIError::formatDb(double value)
{
    return sentenceNumber(value, std::round(value) == value ? 0 : 1);
}

// The cap also travels as a number in its own member, so programs need not parse it out of the
// message.
APIError APIError::volumeAboveCap(double requested, double cap)
{
    return APIError(422, QStringLiteral("volume_above_cap"),
                    QStringLiteral("Volume ") + formatDb(requested) + QStringLiteral(" dB is above the cap of ")
                        + formatDb(cap) + QStringLiteral(" dB."),
                    cap);
}

JSONValue APIError::toJSON() const
{
    JSONValue::Object members{
        {QStringLiteral("status"), JSONValue::number(status)},
        {QStringLiteral("code"), JSONValue::string(code)},
        {QStringLiteral("message"), JSONValue::string(message)},
    };
    if (cap)
        members.emplace(QStringLiteral("cap"), JSONValue::number(*cap));
    // Presence is what counts, not content: a list that is set but empty is still written.
    if (validNames)
        members.emplace(QStringLiteral("validNames"), JSONValue::strings(*validNames));
    if (retryAfterSeconds)
        members.emplace(QStringLiteral("retryAfterSeconds"), JSONValue::number(*retryAfterSeconds));
    return JSONValue::object(std::move(members));
}

namespace {

// JSON has a single number type, so whole numbers have to be recognised by value: 429.0 is
// accepted, 429.5 is not.
std::optional<int> readInt(const JSONValue &value)
{
    if (!value.isNumber())
        return std::nullopt;
    const double number = value.toNumber();
    // These tests must come before the conversion below, which is undefined for values outside
    // int. 3e9, for instance, is finite and whole but too large, and gives nullopt.
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(number);
}

// Treats an explicit null like a missing key, so null fails a required member and skips an
// optional one. The pointer refers into the object and must not outlive it.
const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end() || it->second.isNull())
        return nullptr;
    return &it->second;
}

} // namespace

std::optional<APIError> APIError::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto &object = value.toObject();
    const JSONValue *status = member(object, "status");
    const JSONValue *code = member(object, "code");
    const JSONValue *message = member(object, "message");
    if (!status || !code || !message || !code->isString() || !message->isString())
        return std::nullopt;
    // Any whole number that fits an int is accepted; it is not checked against the range of HTTP
    // statuses.
    const auto statusValue = readInt(*status);
    if (!statusValue)
        return std::nullopt;
    APIError error(*statusValue, code->toString(), message->toString());
    if (const JSONValue *cap = member(object, "cap")) {
        if (!cap->isNumber())
            return std::nullopt;
        error.cap = cap->toNumber();
    }
    if (const JSONValue *names = member(object, "validNames")) {
        if (!names->isArray())
            return std::nullopt;
        QStringList list;
        for (const JSONValue &name : names->toArray()) {
            // A single entry that is not a string rejects the error as a whole; it is not dropped
            // from the list.
            if (!name.isString())
                return std::nullopt;
            list.append(name.toString());
        }
        error.validNames = list;
    }
    if (const JSONValue *retry = member(object, "retryAfterSeconds")) {
        const auto seconds = readInt(*retry);
        if (!seconds)
            return std::nullopt;
        error.retryAfterSeconds = seconds;
    }
    return error;
}

// Written out by hand to leave out whatText_, which depends on whether what() has been called and
// says nothing about the error itself.
bool APIError::operator==(const APIError &other) const
{
    return status == other.status && code == other.code && message == other.message && cap == other.cap
        && validNames == other.validNames && retryAfterSeconds == other.retryAfterSeconds;
}

JSONValue ErrorEnvelope::toJSON() const
{
    return JSONValue::object({{QStringLiteral("error"), error.toJSON()}});
}

std::optional<ErrorEnvelope> ErrorEnvelope::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto &object = value.toObject();
    const auto it = object.find(QStringLiteral("error"));
    if (it == object.end())
        return std::nullopt;
    // A null or any other non-object under "error" needs no test here, because APIError::fromJSON
    // refuses it.
    auto error = APIError::fromJSON(it->second);
    if (!error)
        return std::nullopt;
    return ErrorEnvelope{std::move(*error)};
}

namespace RequestErrors {

// The braces in these functions call the APIError constructor, and the arguments left out keep
// cap, validNames and retryAfterSeconds empty.
APIError headersTooLarge()
{
    return {431, QStringLiteral("headers_too_large"), QStringLiteral("Request headers are too large.")};
}

APIError headersNotUtf8()
{
    return {400, QStringLiteral("malformed_request"), QStringLiteral("Request headers are not valid UTF-8.")};
}

APIError malformedRequestLine()
{
    return {400, QStringLiteral("malformed_request"), QStringLiteral("Malformed request line.")};
}

APIError malformedHeaderLine()
{
    return {400, QStringLiteral("malformed_request"), QStringLiteral("Malformed header line.")};
}

// The name is placed in the message exactly as passed in.
APIError repeatedHeader(const QString &name)
{
    return {400, QStringLiteral("malformed_request"), QStringLiteral("Send one %1 header, not several.").arg(name)};
}

APIError controlCharacterInHeader()
{
    return {400, QStringLiteral("malformed_request"),
            QStringLiteral("A header holds a NUL, CR or LF character.")};
}

APIError invalidContentLength()
{
    return {400, QStringLiteral("malformed_request"), QStringLiteral("Invalid Content-Length.")};
}

APIError chunkedNotSupported()
{
    return {501, QStringLiteral("chunked_not_supported"), QStringLiteral("Send a Content-Length body, not chunked.")};
}

// The limit is a parameter, so the message states whatever limit the caller enforces.
APIError bodyTooLarge(qint64 maxBodyBytes)
{
    return {413, QStringLiteral("body_too_large"),
            QStringLiteral("Request body is larger than %1 bytes.").arg(maxBodyBytes)};
}

APIError timeout()
{
    return {408, QStringLiteral("timeout"), QStringLiteral("The request took too long to arrive.")};
}

} // namespace RequestErrors

} // namespace tw
