#pragma once
// A strict JSON reader (RFC 8259) for request bodies: any value at the top level, nesting
// depth bounded so deep input is refused instead of exhausting the stack.

#include "ReceiverAPI/JSONValue.h"

#include <QByteArrayView>

#include <optional>

namespace tw {

// Deepest nesting of arrays and objects that a body may use.
inline constexpr int kMaxJSONDepth = 256;

// The value the bytes hold, or nothing when they are not exactly one JSON value (surrounding
// white space allowed, one leading UTF-8 byte-order mark skipped). Duplicate keys: the last wins.
// Numbers too large for a double read as infinite.
std::optional<JSONValue> parseJSON(QByteArrayView bytes);

} // namespace tw
