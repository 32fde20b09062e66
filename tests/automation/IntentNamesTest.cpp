// The entity name lists: merging both zones' inputs, matching typed text, resolving names.
#include "automation/IntentNames.h"
#include "ReceiverAPI/APIError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Pins down how entity names are merged, searched and resolved, by feeding small hand-written
// lists to plain functions and comparing the complete result, order included. Resolving ends in
// one of two ways: a candidate in its own spelling, or an APIError whose text quotes the query and
// the candidates. The tests share no state, so they can run in any order.
QStringList list(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *name : names)
        out.append(QString::fromUtf8(name));
    return out;
}

TEST(IntentNames, InputListAddsZone2NamesTheMainZoneLacks)
{
    // B is in both zones and appears once, at the main zone's position; C is appended after the
    // main names.
    EXPECT_EQ(mergeInputNames(list({"A", "B"}), list({"B", "C"})), list({"A", "B", "C"}));
    EXPECT_EQ(mergeInputNames(list({"A", "B"}), {}), list({"A", "B"}));
    // zone 2's names are compared with the main zone's only, exactly
    EXPECT_EQ(mergeInputNames(list({"A"}), list({"C", "a", "C"})), list({"A", "C", "a", "C"}));
}

TEST(IntentNames, TypedTextMatchesByKeySubstring)
{
    const QStringList names = list({"BLU RAY", "HDMI1", "HDMI 1 (TV)", "TV"});
    // Case, hyphens and outer spaces do not count, so " Blu-ray " finds "BLU RAY".
    EXPECT_EQ(namesMatching(names, QStringLiteral(" Blu-ray ")), list({"BLU RAY"}));
    EXPECT_EQ(namesMatching(names, QStringLiteral("ray")), list({"BLU RAY"}));
    EXPECT_EQ(namesMatching(names, QStringLiteral("hdmi 1")), list({"HDMI1", "HDMI 1 (TV)"}));
    EXPECT_EQ(namesMatching(names, QStringLiteral("tv")), list({"HDMI 1 (TV)", "TV"}));
    // Nothing is left of " - " once spaces and hyphens are dropped, and an empty key matches the
    // full list.
    EXPECT_EQ(namesMatching(names, QStringLiteral(" - ")), names);
    EXPECT_EQ(namesMatching(names, QStringLiteral("phono")), QStringList());
}

TEST(IntentNames, ResolvesToTheCandidatesSpelling)
{
    EXPECT_EQ(resolveIntentName(QStringLiteral("tv"), QStringLiteral("input"), list({"TV", "HDMI 1"})),
              QStringLiteral("TV"));
    // The twins differ by a space as well as by case. A query that equals one of them apart from
    // case must pick that one, so "TV1" gives "tv1" and not the earlier "TV 1".
    const QStringList twins = list({"TV 1", "tv1"});
    EXPECT_EQ(resolveIntentName(QStringLiteral("tv 1"), QStringLiteral("input"), twins), QStringLiteral("TV 1"));
    EXPECT_EQ(resolveIntentName(QStringLiteral("TV1"), QStringLiteral("input"), twins), QStringLiteral("tv1"));
}

TEST(IntentNames, UnresolvedNameListsEveryCandidate)
{
    const struct {
        const char *query;
        const char *kind;
        QStringList candidates;
        const char *message;
    } cases[] = {
        {"t.v.1", "input", list({"TV 1", "tv1"}), "No input called \u201ct.v.1\u201d. Try one of: TV 1, tv1."},
        {" Jazz ", "sound mode", list({"Straight", "Hall"}),
         "No sound mode called \u201c Jazz \u201d. Try one of: Straight, Hall."},
        {"x", "input", {}, "No input called \u201cx\u201d. Try one of: ."},
    };
    for (const auto &c : cases) {
        try {
            // Returning normally is the failure here, hence the ADD_FAILURE on the next line. With
            // no candidates the list in the message is simply empty.
            resolveIntentName(QString::fromUtf8(c.query), QString::fromUtf8(c.kind), c.candidates);
            ADD_FAILURE() << c.query << " resolved";
        } catch (const APIError &e) {
            EXPECT_EQ(e, APIError(400, QStringLiteral("unknown_name"), QString::fromUtf8(c.message)));
        }
    }
}

} // namespace
} // namespace tw
