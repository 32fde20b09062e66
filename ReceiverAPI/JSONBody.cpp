/*
 * Turns a request body into a checked JSON object and reads typed fields from it. A handler first
 * calls jsonObjectBody with the keys it allows, then passes the object to the field readers.
 * Problems surface as thrown 400 errors whose code tells the kind, while a missing optional field
 * is an empty result.
 */
#include "ReceiverAPI/JSONBody.h"

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/JSONParser.h"
#include "platform/UnicodeText.h"

#include <QStringList>

#include <cmath>

namespace tw {
namespace {

APIError badRequest(const char *code, const QString &message)
{
    return APIError(400, QString::fromLatin1(code), message);
}

// Treats null like a missing key. The pointer refers into the object, so it is valid only while
// that object lives unchanged.
const JSONValue *presentField(const QString &key, const JSONObject &object)
{
    const auto it = object.find(key);
    if (it == object.end() || it->second.isNull())
        return nullptr;
    return &it->second;
}

// Takes its own copy to sort. A QSet has no fixed order, so without sorting the message could
// differ between runs.
QString sortedJoined(QStringList keys)
{
    keys.sort(Qt::CaseSensitive);
    return keys.join(QStringLiteral(", "));
}

} // namespace

JSONObject jsonObjectBody(const QByteArray &body, const QSet<QString> &allowed)
{
    if (body.isEmpty())
        throw badRequest("missing_body", QStringLiteral("A JSON object body is required."));
    const auto value = parseJSON(body);
    if (!value)
        throw badRequest("invalid_json", QStringLiteral("The body is not valid JSON."));
    if (!value->isObject())
        throw badRequest("invalid_json", QStringLiteral("The body must be a JSON object."));

    const JSONObject &object = value->toObject();
    QStringList extra;
    // Collects the unknown keys before throwing, so one reply names them together.
    for (const auto &[key, member] : object) {
        if (!allowed.contains(key))
            extra.append(key);
    }
    if (!extra.isEmpty()) {
        throw badRequest("unknown_field", QStringLiteral("Unknown field(s): ") + sortedJoined(extra)
                                              + QStringLiteral(". Allowed: ") + sortedJoined(allowed.values())
                                              + QStringLiteral("."));
    }
    // Returned by value, because the reference points into the parsed value, which ends with this
    // function.
    return object;
}

std::optional<bool> boolField(const QString &key, const JSONObject &object)
{
    const JSONValue *value = presentField(key, object);
    if (!value)
        return std::nullopt;
    // No conversion is tried: 1 and "true" are both refused.
    if (!value->isBool())
        throw badRequest("invalid_type", u'"' + key + QStringLiteral("\" must be true or false."));
    return value->toBool();
}

std::optional<QString> stringField(const QString &key, const JSONObject &object)
{
    const JSONValue *value = presentField(key, object);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw badRequest("invalid_type", u'"' + key + QStringLiteral("\" must be a string."));
    // Trimming comes before the empty test, so a string of spaces is refused as well.
    const QString trimmed = unicode::trimmedWhiteSpaceAndNewlines(value->toString());
    if (trimmed.isEmpty())
        throw badRequest("invalid_value", u'"' + key + QStringLiteral("\" must not be empty."));
    return trimmed;
}

std::optional<double> numberField(const QString &key, const JSONObject &object)
{
    const JSONValue *value = presentField(key, object);
    if (!value)
        return std::nullopt;
    // The parser reads a number such as 1e999 as infinite; the finite test refuses it here.
    if (!value->isNumber() || !std::isfinite(value->toNumber()))
        throw badRequest("invalid_type", u'"' + key + QStringLiteral("\" must be a number."));
    return value->toNumber();
}

} // namespace tw
