#pragma once
// Strict readers of the API's JSON object request bodies. Each refusal throws an APIError
// with status 400.

#include "ReceiverAPI/JSONValue.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace tw {

using JSONObject = JSONValue::Object;

// The body as a JSON object holding only allowed keys; {} is accepted.
JSONObject jsonObjectBody(const QByteArray &body, const QSet<QString> &allowed);

// Each reader: absent when the key is missing or holds null.
std::optional<bool> boolField(const QString &key, const JSONObject &object);
// Trimmed of white space and line ends; an empty result is refused.
std::optional<QString> stringField(const QString &key, const JSONObject &object);
// A finite number.
std::optional<double> numberField(const QString &key, const JSONObject &object);

} // namespace tw
