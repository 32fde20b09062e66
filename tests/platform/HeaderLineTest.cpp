// The shared header-line reader under each reader's rules.

#include "platform/HeaderLine.h"
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using tw::HeaderLineRules;

// One row of the table: a line, the rules it is read under and what must come out. When field is
// absent, noColon picks which of the two non-field kinds is expected, so it has no effect on a row
// that has a field.
struct LineCase {
    const char *name;
    HeaderLineRules rules;
    const char *line; // UTF-8
    // Absent: the line is refused (or has no colon, when noColon is set).
    std::optional<std::pair<const char *, const char *>> field;
    bool noColon = false;
};

// Each rule set starts with the test for what counts as a blank, and kLenient and kAnySpace leave
// the remaining rules at their defaults.
const HeaderLineRules kLenient{tw::blanks::spaceOrTab};
const HeaderLineRules kStrict{tw::unicode::isWhiteSpace, true, true, false};
const HeaderLineRules kReply{tw::blanks::asciiSpace, false, false, true};
const HeaderLineRules kAnySpace{tw::blanks::anySpace};

TEST(HeaderLine, SplitsAtTheFirstColonAndAppliesTheReadersRules)
{
    // The name check in kReply looks at the raw text before trimming: ": v" has its colon at index
    // 0 and is refused, while " : v\r" has a blank before the colon, passes, and is then trimmed
    // to an empty name. In new rows, mind that a hex escape takes in every hex digit after it, so
    // a letter from a to f right behind \xa0 needs a split literal.
    const LineCase cases[] = {
        {"plain", kLenient, "CSeq: 3", std::pair{"CSeq", "3"}},
        {"value keeps later colons", kLenient, "Location: http://a:80/x", std::pair{"Location", "http://a:80/x"}},
        {"blanks around both parts", kLenient, " \tName\t :  v v \t", std::pair{"Name", "v v"}},
        {"no colon", kLenient, "just text", std::nullopt, true},
        {"empty name kept", kStrict, ": v", std::pair{"", "v"}},
        {"folded line refused", kStrict, " Content-Length: 10", std::nullopt},
        {"folded by a tab refused", kStrict, "\tX: 1", std::nullopt},
        {"folded by a no-break space refused", kStrict, "\xc2\xa0X: 1", std::nullopt},
        {"blank before the colon refused", kStrict, "Content-Length : 3", std::nullopt},
        {"no-break space trimmed, line end kept", kStrict, "X:\xc2\xa0v\r", std::pair{"X", "v\r"}},
        {"reply: nothing before the colon refused", kReply, ": v", std::nullopt},
        {"reply: blank name trimmed to empty", kReply, " : v\r", std::pair{"", "v"}},
        {"reply: leading blank trimmed", kReply, " X: v", std::pair{"X", "v"}},
        {"any space trims line ends", kAnySpace, "LOCATION:\xc2\xa0http://a/\r", std::pair{"LOCATION", "http://a/"}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is handed a view into this string, so the string stays in a local that
        // outlives the checks on the result.
        const QString text = QString::fromUtf8(c.line);
        const auto line = tw::readHeaderLine(QStringView(text), c.rules);
        if (c.field) {
            ASSERT_TRUE(line.isField());
            EXPECT_EQ(line.name.toString(), QString::fromUtf8(c.field->first));
            EXPECT_EQ(line.value.toString(), QString::fromUtf8(c.field->second));
        } else {
            EXPECT_EQ(line.kind, c.noColon ? tw::HeaderLine<QStringView>::Kind::NoColon
                                           : tw::HeaderLine<QStringView>::Kind::Refused);
        }
    }
}

TEST(HeaderLine, BytesAreReadAsTheyAre)
{
    // Bytes past ASCII are never blanks, and stay whole in the value.
    const QByteArray bytes("X-Name:\t\xff\xfe value\xa0 \r");
    // Trimming takes the tab in front and the " \r" at the end, then stops at 0xA0, which as a
    // Latin-1 character would be a no-break space. The bytes 0xFF 0xFE are not valid UTF-8, so a
    // detour through QString would not give them back.
    const auto line = tw::readHeaderLine(QByteArrayView(bytes), kReply);
    ASSERT_TRUE(line.isField());
    EXPECT_EQ(line.name.toByteArray(), QByteArray("X-Name"));
    EXPECT_EQ(line.value.toByteArray(), QByteArray("\xff\xfe value\xa0"));
}

} // namespace
