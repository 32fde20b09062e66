/*
 * Turns a JSONValue tree into compact UTF-8 text by walking it recursively and appending every
 * piece to one byte array. The encoder holds no state, which is why a single shared instance can
 * serve all callers. A number that is not finite aborts the walk with an exception.
 */
#include "ReceiverAPI/APIJSONEncoder.h"

#include <charconv>
#include <cmath>

namespace tw {
namespace {

constexpr double kSmallestPlainNumber = 1e-4; // below it, numbers use an exponent
constexpr double kLargestPlainNumber = 9007199254740992.0; // 2^53: from here on, an exponent

// Without a precision, to_chars writes the shortest digits that read back as the same double:
// -30.0 becomes -30, 0.5 stays 0.5, and 0.00001 becomes 1e-05.
void writeNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value))
        throw JSONEncodingError("Unable to encode a number that is not finite as JSON.");
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero lies below the smallest plain number and would come out as 0e+00 without its own test.
    const bool plain = magnitude == 0
        || (magnitude >= kSmallestPlainNumber && magnitude < kLargestPlainNumber);
    // Within these limits either form takes fewer than 30 characters, so the buffer cannot run out
    // and the result's error code is not looked at.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    out.append(buffer, result.ptr - buffer);
}

void writeString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (char ch : utf8) {
        // Where char is signed, the bytes of non-ASCII characters are negative and would pass the
        // test for control characters below. As unsigned values they are 0x80 or more and are
        // copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xF]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

// Calls itself for array elements and object members, so the stack depth grows with the nesting of
// the value.
void write(QByteArray &out, const JSONValue &value)
{
    switch (value.type()) {
    case JSONValue::Type::String:
        writeString(out, value.toString());
        break;
    case JSONValue::Type::Number:
        writeNumber(out, value.toNumber());
        break;
    case JSONValue::Type::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case JSONValue::Type::Null:
        out.append("null");
        break;
    case JSONValue::Type::Array: {
        out.append('[');
        bool first = true;
        for (const JSONValue &element : value.toArray()) {
            if (!first)
                out.append(',');
            first = false;
            write(out, element);
        }
        out.append(']');
        break;
    }
    case JSONValue::Type::Object: {
        out.append('{');
        bool first = true;
        // Members are written in the order in which the object iterates; nothing is sorted here.
        for (const auto &[key, member] : value.toObject()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            write(out, member);
        }
        out.append('}');
        break;
    }
    }
}

} // namespace

// The text is built in a local array, so when write throws, the caller gets no partial output.
QByteArray APIJSONEncoder::encode(const JSONValue &value) const
{
    QByteArray out;
    write(out, value);
    return out;
}

const APIJSONEncoder &apiJSONEncoder()
{
    static const APIJSONEncoder encoder; // thread-safe one-time initialisation
    return encoder;
}

} // namespace tw
