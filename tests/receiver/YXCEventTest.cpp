/*
 * Checks how a JSON datagram becomes an event and which follow-up reads that event asks for. Byte
 * strings go through parse, which gives no value unless the text is a JSON object; the tests then
 * compare the zone, netusb and system parts of the result and the set that refreshes derives from
 * them. Inside an object the reading is lenient: a part or field with an unfit value is left out
 * and the rest stays. The last test folds runs of events together with merge and compares the
 * outcome with one parsed event.
 */
#include "receiver/YXCEvent.h"

#include <QFile>

#include <vector>

#include <gtest/gtest.h>

namespace tw {
namespace {

using Refresh = YXCEvent::Refresh;

TEST(YXCEventParseTest, RefusesWhatIsNotAJsonObject)
{
    // Qt's reader refuses a number beyond the double range as a whole, like any other garbage.
    for (const char *bytes : {"", "[1,2]", "hello", "42", "\"x\"", "{\"main\":", "null",
                              "{\"main\":{\"volume\":1e400}}", "{\"main\":{\"volume\":NaN}}"})
        EXPECT_FALSE(YXCEvent::parse(bytes).has_value()) << bytes;
}

TEST(YXCEventParseTest, AnObjectIsReadWhateverWhiteSpaceOrByteOrderMarkSurroundsIt)
{
    // What the JSON reader takes as an object is taken, and its ends alone turn the rest away.
    const QByteArray object = R"({"main":{"volume":7}})";
    // A byte order mark counts only at the very front, with JSON white space after it; each
    // variant must still give volume 7.
    for (const QByteArray &bytes : {object, " \t\r\n" + object + "\n\r\t ", "\xEF\xBB\xBF" + object,
                                    "\xEF\xBB\xBF\n" + object + " "}) {
        const auto event = YXCEvent::parse(bytes);
        // ASSERT leaves the test here on failure, so the next line does not dereference an empty
        // optional.
        ASSERT_TRUE(event.has_value()) << bytes.toStdString();
        EXPECT_EQ(event->zones.at(Zone::main).volume, 7);
    }
    // The NUL is added as a one-byte array because a "\0" literal would end at that byte and
    // append nothing. A vertical tab is not JSON white space, although C's isspace accepts it.
    for (const QByteArray &bytes : {object + QByteArray(1, '\0'), "x" + object, object + "}", QByteArray("{"),
                                    QByteArray("\xEF\xBB\xBF"), QByteArray("\v{}")})
        EXPECT_FALSE(YXCEvent::parse(bytes).has_value()) << bytes.toStdString();
}

TEST(YXCEventParseTest, EmptyObjectHasNothingAndNoRefreshes)
{
    auto event = YXCEvent::parse("{}");
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, YXCEvent{});
    EXPECT_TRUE(event->refreshes().empty());
}

TEST(YXCEventParseTest, VolumeChangeNamesDeviceAndRefreshesZoneStatus)
{
    auto event = YXCEvent::parse(R"({"device_id":"ABC","main":{"volume":120}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->deviceID, QStringLiteral("ABC"));
    YXCEvent::ZoneChange expected;
    expected.volume = 120;
    // The zone map holds just the zones the datagram named, so a zone that is missing means no
    // news about it.
    ASSERT_EQ(event->zones.size(), 1u);
    EXPECT_EQ(event->zones.at(Zone::main), expected);
    EXPECT_EQ(event->refreshes(), std::set<Refresh>{Refresh::status(Zone::main)});
}

// One zone field read from a "main" object: the JSON text of the value and what it becomes.
struct ZoneFieldCase {
    const char *json;
    // A default ZoneChange here means the field was refused, while the zone itself is still
    // expected in the result.
    YXCEvent::ZoneChange expected;
};

// Builds an expected change in which the callback's fields alone are set. The generic lambdas in
// the table capture nothing, so they convert to this plain function pointer, which also fixes
// their parameter type.
YXCEvent::ZoneChange with(void (*set)(YXCEvent::ZoneChange &))
{
    YXCEvent::ZoneChange change;
    set(change);
    return change;
}

TEST(YXCEventParseTest, ZoneFieldsTolerateWrongTypesAndRefuseUnfitNumbers)
{
    // Volume drops its fraction (40.9 gives 40) and reads true as 1, but -5 and 1001 leave it
    // unset instead of being clamped. 18446744073709551616 is 2 to the 64th, which a wrapping
    // conversion would turn into a believable 0. The flags differ: mute takes 2 as true, while
    // surround_ai and status_updated refuse it.
    const ZoneFieldCase cases[] = {
        {R"({"volume":"12"})", {}},
        {R"({"volume":40.9})", with([](auto &c) { c.volume = 40; })},
        {R"({"volume":true})", with([](auto &c) { c.volume = 1; })},
        {R"({"volume":1e300})", {}},
        {R"({"volume":-1e300})", {}},
        {R"({"volume":-5})", {}},
        {R"({"volume":1001})", {}},
        {R"({"volume":18446744073709551616})", {}},
        {R"({"mute":2})", with([](auto &c) { c.mute = true; })},
        {R"({"mute":0})", with([](auto &c) { c.mute = false; })},
        {R"({"mute":0.5})", {}},
        {R"({"mute":1e300})", {}},
        {R"({"mute":"true"})", {}},
        {R"({"extra_bass":true})", with([](auto &c) { c.extraBass = true; })},
        {R"({"surround_ai":2})", {}},
        {R"({"surround_ai":1})", with([](auto &c) { c.surroundAi = true; })},
        {R"({"surround_ai":false})", with([](auto &c) { c.surroundAi = false; })},
        {R"({"status_updated":2})", {}},
        {R"({"status_updated":1})", with([](auto &c) { c.statusUpdated = true; })},
        {R"({"power":"on","input":5})", with([](auto &c) { c.power = QStringLiteral("on"); })},
        {R"({"sound_program":"straight"})",
         with([](auto &c) { c.soundProgram = QStringLiteral("straight"); })},
    };
    for (const auto &c : cases) {
        // Wraps the row's text as the main zone: {"volume":40.9} becomes {"main":{"volume":40.9}}.
        const QByteArray datagram = QByteArray(R"({"main":)") + c.json + "}";
        auto event = YXCEvent::parse(datagram);
        ASSERT_TRUE(event) << c.json;
        // The zone must be there even when its only field was refused, so a bad value does not
        // remove the entry.
        ASSERT_EQ(event->zones.count(Zone::main), 1u) << c.json;
        EXPECT_EQ(event->zones.at(Zone::main), c.expected) << c.json;
    }
}

struct RefreshCase {
    const char *json;
    std::set<Refresh> expected;
};

TEST(YXCEventParseTest, RefreshesFollowWhatChanged)
{
    // A changed input asks for the play info and not for the zone's status. Power, mute and sound
    // program ask for nothing, and neither does a volume that was refused. In the last row two
    // causes ask for the same refresh, which the set holds once.
    const RefreshCase cases[] = {
        {R"({"zone2":{"input":"hdmi1"}})", {Refresh::playInfo()}},
        {R"({"main":{"status_updated":true},"zone2":{"status_updated":true}})",
         {Refresh::status(Zone::main), Refresh::status(Zone::zone2)}},
        {R"({"netusb":{"play_time":12}})", {}},
        {R"({"netusb":{"play_info_updated":1}})", {Refresh::playInfo()}},
        {R"({"system":{"name_text_updated":1}})", {Refresh::names()}},
        {R"({"system":{"name_text_updated":2}})", {}},
        {R"({"main":{"volume":"12"}})", {}},
        {R"({"main":{"power":"standby","mute":true,"sound_program":"x"}})", {}},
        {R"({"main":{"input":"a"},"netusb":{"play_info_updated":true}})", {Refresh::playInfo()}},
    };
    for (const auto &c : cases) {
        auto event = YXCEvent::parse(c.json);
        ASSERT_TRUE(event) << c.json;
        EXPECT_EQ(event->refreshes(), c.expected) << c.json;
    }
}

TEST(YXCEventParseTest, NetUSBAndZonesNeedObjects)
{
    // An array or a number in place of a zone is skipped without failing the parse, and the netusb
    // object beside it is still read.
    auto event = YXCEvent::parse(R"({"netusb":{"play_time":12},"main":[1],"zone2":3})");
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->zones.empty());
    ASSERT_TRUE(event->netusb);
    EXPECT_EQ(event->netusb->playTime, 12);
    EXPECT_FALSE(event->netusb->playInfoUpdated);

    auto numeric = YXCEvent::parse(R"({"netusb":5,"system":[]})");
    ASSERT_TRUE(numeric);
    EXPECT_FALSE(numeric->netusb);
    EXPECT_FALSE(numeric->nameTextUpdated);

    // 1e300 fits a double, so the document parses, but it is no usable play time: the netusb part
    // stays and the field is empty.
    auto huge = YXCEvent::parse(R"({"netusb":{"play_time":1e300}})");
    ASSERT_TRUE(huge && huge->netusb);
    EXPECT_FALSE(huge->netusb->playTime);
}

TEST(YXCEventParseTest, EveryRealDatagramParses)
{
    // The directory macro must expand to a string literal, since it is joined to the file name at
    // compile time.
    QFile file(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/events.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        ++lines;
        auto event = YXCEvent::parse(line);
        ASSERT_TRUE(event) << line.constData();
        EXPECT_EQ(event->deviceID, QStringLiteral("00A0DE000001"));
    }
    // Without this check an empty data file would pass, because the loop would have tested
    // nothing.
    EXPECT_GT(lines, 0);

    // Zero is a real volume, not a missing one: zone2 keeps it and still asks for a status
    // refresh.
    auto volumes = YXCEvent::parse(
        R"({"main":{"volume":88},"zone2":{"volume":0}, "device_id":"00A0DE000001"})");
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->zones.at(Zone::zone2).volume, 0);
    EXPECT_EQ(volumes->refreshes(),
              (std::set<Refresh>{Refresh::status(Zone::main), Refresh::status(Zone::zone2)}));
}

TEST(YXCEventMergeTest, AMergedRunOfEventsIsTheOneEventThatSaysTheSame)
{
    // Events in arrival order, and the single event their merge must equal.
    struct Case {
        std::vector<const char *> events;
        const char *same;
    };
    // A later value replaces an earlier one, even true by false, and a field the later event lacks
    // keeps its old value. Volume 10 with mute, followed by volume 20, gives volume 20 with mute.
    // An empty zone object clears nothing.
    const Case cases[] = {
        {{R"({"main":{"status_updated":true}})", R"({"main":{"status_updated":true}})"},
         R"({"main":{"status_updated":true}})"},
        {{R"({"main":{"volume":10,"mute":true}})", R"({"main":{"volume":20}})"},
         R"({"main":{"volume":20,"mute":true}})"},
        {{R"({"main":{"status_updated":true}})", R"({"main":{"volume":5}})", R"({"main":{}})"},
         R"({"main":{"volume":5,"status_updated":true}})"},
        {{R"({"main":{"power":"on"}})", R"({"zone2":{"input":"tuner"}})"},
         R"({"main":{"power":"on"},"zone2":{"input":"tuner"}})"},
        {{R"({"netusb":{"play_info_updated":true,"play_time":3}})", R"({"netusb":{"play_time":4}})"},
         R"({"netusb":{"play_info_updated":true,"play_time":4}})"},
        {{R"({"system":{"name_text_updated":true}})", R"({"device_id":"A","main":{"sound_program":"straight"}})"},
         R"({"device_id":"A","system":{"name_text_updated":true},"main":{"sound_program":"straight"}})"},
        {{R"({"main":{"extra_bass":true,"surround_ai":1}})", R"({"main":{"extra_bass":false}})"},
         R"({"main":{"extra_bass":false,"surround_ai":1}})"},
    };
    for (const Case &c : cases) {
        // Merging starts from an empty event, so the first merge of each run also shows that
        // nothing is lost on the way into a blank one.
        YXCEvent merged;
        for (const char *event : c.events)
            merged.merge(*YXCEvent::parse(event));
        EXPECT_EQ(merged, *YXCEvent::parse(c.same)) << c.same;
        EXPECT_EQ(merged.refreshes(), YXCEvent::parse(c.same)->refreshes()) << c.same;
    }
}

} // namespace
} // namespace tw
