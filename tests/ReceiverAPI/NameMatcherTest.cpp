/*
 * Checks how a typed name finds its candidate. nameKey reduces text to lower-cased letters, marks
 * and numbers, and match looks for candidates whose key equals that of the query. If several share
 * the key, a closer comparison that heeds punctuation tries to pick one, and a tie that remains is
 * reported with the tied candidates. Both halves are driven by tables, so a new case is one more
 * row.
 */
#include "ReceiverAPI/NameMatcher.h"
#include "platform/NameKey.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using tw::NameMatcher::Result;
namespace NameMatcher = tw::NameMatcher;

namespace {

struct KeyCase {
    const char *text;
    const char *key;
};

TEST(NameMatcherKey, KeepsLowerCasedLettersMarksAndNumbers)
{
    // Spaces, tabs and punctuation drop out, so "HDMI 1" and "hdmi-1" share the key hdmi1. Text
    // made of nothing else gives an empty key, which match must not treat as equal to another
    // empty key.
    const KeyCase cases[] = {
        {"HDMI 1", "hdmi1"},
        {"hdmi-1", "hdmi1"},
        {"7ch Stereo", "7chstereo"},
        {" ! ", ""},
        {"Café", "café"},
        {"Apple TV", "appletv"},
        {"Tab\tand\nnewline", "tabandnewline"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tw::unicode::nameKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
}

struct MatchCase {
    const char *name;
    QStringList candidates;
    QString query;
    Result expected;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class NameMatcherMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(NameMatcherMatch, GivesTheExpectedResult)
{
    const auto &c = GetParam();
    EXPECT_EQ(NameMatcher::match(c.query, c.candidates), c.expected);
}

const QStringList kInputs{"HDMI 1", "HDMI 2", "AV 1"};
// Both names reduce to the key hifi, so only the closer comparison can tell them apart.
const QStringList kHiFi{"Hi-Fi", "HiFi"};
const QStringList kJazz{"Jazz", "jazz"};

// "hifi" equals HiFi once case is ignored, but not Hi-Fi, so the tie breaks. "HI FI" equals
// neither and stays ambiguous, and so does JAZZ, which fits both spellings. "!!" finds nothing
// even against itself, because its key is empty. The lambda turns each row's name into the test
// name, so the names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameMatcherMatch,
    testing::Values(
        MatchCase{"keyOnly", kInputs, "hdmi1", Result::matched("HDMI 1")},
        MatchCase{"trimsQuery", kInputs, " HDMI 2\n", Result::matched("HDMI 2")},
        MatchCase{"noPrefixMatching", kInputs, "HDMI", Result::notFound()},
        MatchCase{"emptyQuery", kInputs, "", Result::notFound()},
        MatchCase{"hyphenOnly", kInputs, "-", Result::notFound()},
        MatchCase{"tieBrokenByExactCase", kHiFi, "HiFi", Result::matched("HiFi")},
        MatchCase{"tieBrokenUpToCase", kHiFi, "hifi", Result::matched("HiFi")},
        MatchCase{"tieBrokenWithPunctuation", kHiFi, "Hi-Fi", Result::matched("Hi-Fi")},
        MatchCase{"tieUnbroken", kHiFi, "HI FI", Result::ambiguousBetween({"Hi-Fi", "HiFi"})},
        MatchCase{"bothEqualUpToCase", kJazz, "JAZZ", Result::ambiguousBetween({"Jazz", "jazz"})},
        MatchCase{"bothByKey", kJazz, "j-a-z-z", Result::ambiguousBetween({"Jazz", "jazz"})},
        MatchCase{"duplicateCandidate", QStringList{"Movie", "Movie"}, "movie",
                  Result::ambiguousBetween({"Movie", "Movie"})},
        MatchCase{"emptyCandidates", QStringList{}, "HDMI 1", Result::notFound()},
        MatchCase{"nonAscii", QStringList{QString::fromUtf8("Café")}, QString::fromUtf8("café"),
                  Result::matched(QString::fromUtf8("Café"))},
        MatchCase{"decomposedQueryMatchesComposedName", QStringList{QString::fromUtf8("Café"), "Cafe"},
                  QString::fromUtf8("CAFE\u0301"), Result::matched(QString::fromUtf8("Café"))},
        MatchCase{"punctuationOnlyCandidate", QStringList{"!!"}, "!!", Result::notFound()}),
    [](const testing::TestParamInfo<MatchCase> &info) { return std::string(info.param.name); });

} // namespace
