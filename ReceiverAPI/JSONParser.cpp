/*
 * Parses JSON bytes by recursive descent into a JSONValue tree. parseJSON makes a Reader for one
 * call; its document method skips a byte-order mark, reads one value and insists that nothing but
 * white space follows. parseValue picks a branch from the next byte, and objects and arrays call
 * it again for their members with the nesting depth passed along. The methods share a single
 * cursor, and an empty result anywhere ends the whole parse.
 */
#include "ReceiverAPI/JSONParser.h"

#include "platform/UnicodeText.h"

#include <QByteArray>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tw {
namespace {

// Walks p_ towards end_ over bytes it does not own, so they must outlive the Reader. On success a
// parse method leaves p_ just after what it read; on failure p_ may stand anywhere, which is fine
// because callers give up rather than retry.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::optional<JSONValue> document()
    {
        // The length test comes first so that a shorter input is not read past its end. The casts
        // matter where char is signed, as 0xEF would otherwise compare as a negative number.
        if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF
            && static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF)
            p_ += 3;
        skipSpace();
        auto value = parseValue(0);
        if (!value)
            return std::nullopt;
        skipSpace();
        // Refuses leftovers, such as the second value in "1 2" or the "x" in "truex".
        if (p_ != end_)
            return std::nullopt;
        return value;
    }

private:
    const char *p_;
    const char *end_;

    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    // Moves p_ only after the whole literal has matched. It does not look at the byte that
    // follows; the caller finds that out when it expects a comma, a bracket or the end.
    bool consume(const char *literal)
    {
        const char *q = p_;
        for (; *literal; ++literal, ++q) {
            if (q == end_ || *q != *literal)
                return false;
        }
        p_ = q;
        return true;
    }

    // depth is the number of objects and arrays already open around this value, 0 at the top
    // level. Callers skip white space first, since a space here would be taken for a bad number.
    std::optional<JSONValue> parseValue(int depth)
    {
        if (p_ == end_)
            return std::nullopt;
        switch (*p_) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"': {
            auto text = parseString();
            if (!text)
                return std::nullopt;
            return JSONValue::string(std::move(*text));
        }
        case 't':
            return consume("true") ? std::optional(JSONValue::boolean(true)) : std::nullopt;
        case 'f':
            return consume("false") ? std::optional(JSONValue::boolean(false)) : std::nullopt;
        case 'n':
            return consume("null") ? std::optional(JSONValue::null()) : std::nullopt;
        default:
            return parseNumber();
        }
    }

    std::optional<JSONValue> parseObject(int depth)
    {
        // The outermost container has depth 1, so 256 nested levels pass and the 257th is refused
        // before recursing further.
        if (depth > kMaxJSONDepth)
            return std::nullopt;
        ++p_; // '{'
        JSONValue::Object members;
        skipSpace();
        // The empty object is handled ahead of the loop, which demands a key on each round. That
        // is why "{,}" and a comma before the closing brace are refused.
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return JSONValue::object(std::move(members));
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"')
                return std::nullopt;
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (p_ == end_ || *p_ != ':')
                return std::nullopt;
            ++p_;
            skipSpace();
            auto value = parseValue(depth);
            if (!value)
                return std::nullopt;
            // insert_or_assign replaces an earlier member of the same name; emplace would keep the
            // first one instead.
            members.insert_or_assign(std::move(*key), std::move(*value));
            skipSpace();
            if (p_ == end_)
                return std::nullopt;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return JSONValue::object(std::move(members));
            }
            return std::nullopt;
        }
    }

    std::optional<JSONValue> parseArray(int depth)
    {
        if (depth > kMaxJSONDepth)
            return std::nullopt;
        ++p_; // '['
        JSONValue::Array elements;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return JSONValue::array(std::move(elements));
        }
        for (;;) {
            skipSpace();
            // After a comma a closing bracket is no value: parseValue hands it to parseNumber,
            // which refuses it, so "[1,]" fails.
            auto value = parseValue(depth);
            if (!value)
                return std::nullopt;
            elements.push_back(std::move(*value));
            skipSpace();
            if (p_ == end_)
                return std::nullopt;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return JSONValue::array(std::move(elements));
            }
            return std::nullopt;
        }
    }

    // Reads exactly four hex digits and moves p_ past them only when all are valid. Each digit
    // shifts the earlier ones up by four bits, so "00e9" gives 0xE9.
    std::optional<char32_t> parseHex4()
    {
        if (end_ - p_ < 4)
            return std::nullopt;
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = unicode::hexDigitValue(static_cast<unsigned char>(p_[i]));
            if (d < 0)
                return std::nullopt;
            v = (v << 4) | char32_t(d);
        }
        p_ += 4;
        return v;
    }

    // Writes one code point as one to four bytes: U+20AC takes the three-byte branch and gives E2
    // 82 AC. The caller must not pass surrogates, which have no valid UTF-8 form.
    static void appendUtf8(QByteArray &out, char32_t cp)
    {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }

    // Called with p_ on the opening quote. Raw bytes and decoded escapes are gathered in one UTF-8
    // buffer, which is checked and converted once at the end.
    std::optional<QString> parseString()
    {
        ++p_; // opening quote
        QByteArray out;
        for (;;) {
            if (p_ == end_)
                return std::nullopt;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                break;
            }
            // Raw control characters must be escaped in JSON. c is unsigned so that bytes of 0x80
            // and above, parts of longer characters, do not fall under this test.
            if (c < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out.append(char(c));
                ++p_;
                continue;
            }
            ++p_;
            if (p_ == end_)
                return std::nullopt;
            const char e = *p_++;
            switch (e) {
            case '"': out.append('"'); break;
            case '\\': out.append('\\'); break;
            case '/': out.append('/'); break;
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'u': {
                auto unit = parseHex4();
                if (!unit)
                    return std::nullopt;
                char32_t cp = *unit;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!consume("\\u"))
                        return std::nullopt;
                    auto low = parseHex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return std::nullopt;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return std::nullopt; // a lone low surrogate
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // Escapes add only well-formed sequences, so a failure here comes from the raw bytes of
        // the input.
        if (!unicode::isValidUtf8(out))
            return std::nullopt;
        return QString::fromUtf8(out);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON grammar by hand before converting, because from_chars also takes forms that
    // JSON forbids, such as "inf" and "1.". Any byte that starts no other value lands here too and
    // is refused.
    std::optional<JSONValue> parseNumber()
    {
        const char *start = p_;
        if (p_ != end_ && *p_ == '-')
            ++p_;
        if (p_ == end_)
            return std::nullopt;
        // A leading zero stands alone: for "012" the number ends after the 0, and the caller then
        // refuses the "12".
        if (*p_ == '0') {
            ++p_;
        } else if (isDigit(*p_)) {
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        } else {
            return std::nullopt;
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !isDigit(*p_))
                return std::nullopt;
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || !isDigit(*p_))
                return std::nullopt;
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        }
        // from_chars is locale-independent; for a value out of a double's range it gives no
        // value, so strtod in the C locale supplies the overflow (infinite) or underflow result.
        double value = 0;
        const auto result = std::from_chars(start, p_, value);
        if (result.ec == std::errc::result_out_of_range) {
            // Made on first use and kept for the life of the process, so later calls share it.
            static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
            // strtod_l needs text ending in a zero byte, which the input view does not promise.
            const std::string text(start, p_);
            value = strtod_l(text.c_str(), nullptr, cLocale);
        } else if (result.ec != std::errc() || result.ptr != p_) {
            // The conversion must end exactly where the scan did, or the number is refused.
            return std::nullopt;
        }
        return JSONValue::number(value);
    }
};

} // namespace

// The bytes are needed only during the call, as strings in the result hold their own copies.
std::optional<JSONValue> parseJSON(QByteArrayView bytes)
{
    return Reader(bytes).document();
}

} // namespace tw
