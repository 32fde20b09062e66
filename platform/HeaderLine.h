#pragma once
// The one reader of a "name: value" line in an HTTP-style head (HTTP replies and requests,
// RTSP replies, SSDP answers): it splits the line at its first colon and trims both parts.
// Each reader brings its own rules: which blanks it trims, and which shapes of line it
// refuses.

#include <QByteArrayView>
#include <QStringView>

namespace tw {

// Whether a character (a byte, or a UTF-16 code unit) counts as a blank to a reader.
using BlankTest = bool (*)(char32_t);

struct HeaderLineRules {
    // Trimmed from both ends of the name and of the value.
    BlankTest isBlank;
    // A line that starts with a blank (obsolete line folding: a continuation of the line
    // before, which a reader that takes it for a header of its own reads differently).
    bool refuseLeadingBlank = false;
    // A blank between the name and its colon.
    bool refuseBlankBeforeColon = false;
    // Nothing at all before the colon.
    bool refuseColonFirst = false;
};

template <typename View>
struct HeaderLine {
    enum class Kind { Field, NoColon, Refused };
    Kind kind = Kind::NoColon;
    View name;  // trimmed (a Field only)
    View value; // trimmed (a Field only)

    bool isField() const { return kind == Kind::Field; }
};

HeaderLine<QByteArrayView> readHeaderLine(QByteArrayView line, const HeaderLineRules &rules);
HeaderLine<QStringView> readHeaderLine(QStringView line, const HeaderLineRules &rules);

// The blank sets the readers choose from.
namespace blanks {
// Space, tab, LF, VT, FF and CR.
bool asciiSpace(char32_t c);
// Space and tab.
bool spaceOrTab(char32_t c);
// Every character Unicode counts as a space, line ends included.
bool anySpace(char32_t c);
} // namespace blanks

} // namespace tw
