#pragma once
// apiJSONEncoder: the one JSON writer of the API module. Compact, object keys in ascending
// order, "/" written as "\/", numbers in their shortest form (a whole number has no fraction).

#include "ReceiverAPI/JSONValue.h"

#include <QByteArray>

#include <stdexcept>

namespace tw {

// Raised when a value cannot be written as JSON (a number that is not finite).
class JSONEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class APIJSONEncoder {
public:
    // Throws JSONEncodingError for a value that JSON cannot hold.
    QByteArray encode(const JSONValue &value) const;
};

// The shared encoder, made once on first use.
const APIJSONEncoder &apiJSONEncoder();

} // namespace tw
