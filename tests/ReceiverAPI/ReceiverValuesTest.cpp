/*
 * Pins down how receiver values turn into JSON and back, and how they compare. The status tests
 * start from one baseline value with its optional fields empty, change only the fields under test,
 * and pass the result through the shared encoder and parser. Expected JSON is compared byte for
 * byte, so key order and number formatting count as part of the contract.
 */
#include "ReceiverAPI/APIJSONEncoder.h"
#include "ReceiverAPI/JSONParser.h"
#include "ReceiverAPI/ReceiverStatus.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tw;
using ReceiverAPI::Zone;

namespace {

ReceiverStatus plainStatus()
{
    // The arguments are positional; the trailing nullopts leave the optional fields unset, which
    // keeps their keys out of the encoded object.
    return ReceiverStatus{Zone::main, ReceiverAPI::PowerState::on, -30.5, false, "HDMI 1",
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

QByteArray encode(const ReceiverStatus &status)
{
    return apiJSONEncoder().encode(status.toJSON());
}

TEST(ReceiverStatus, EncodesPresentFieldsInSortedOrder)
{
    EXPECT_EQ(encode(plainStatus()), R"({"input":"HDMI 1","mute":false,"power":"on","volumeDb":-30.5,"zone":"main"})");

    ReceiverStatus full = plainStatus();
    full.zone = Zone::zone2;
    full.soundMode = "7ch Stereo";
    full.bass = -1;
    full.treble = 0.5;
    full.subwoofer = 2;
    // With only the artist set, the nested object must hold that single key, showing that omission
    // applies inside nowPlaying too.
    full.nowPlaying = NowPlaying{std::nullopt, "Artist", std::nullopt, std::nullopt};
    EXPECT_EQ(encode(full), R"({"bass":-1,"input":"HDMI 1","mute":false,"nowPlaying":{"artist":"Artist"},)"
                            R"("power":"on","soundMode":"7ch Stereo","subwoofer":2,"treble":0.5,"volumeDb":-30.5,"zone":"zone2"})");
    EXPECT_EQ(ReceiverStatus::fromJSON(*parseJSON(encode(full))), full);
}

TEST(ReceiverStatus, ReadsRequiredAndOptionalKeys)
{
    // The input key is absent here, and a missing required key rejects the whole object.
    EXPECT_FALSE(ReceiverStatus::fromJSON(*parseJSON(R"({"zone":"main","power":"on","volumeDb":1,"mute":true})")));
    // Raw values are case-sensitive: "Main" does not match "main".
    EXPECT_FALSE(ReceiverStatus::fromJSON(
        *parseJSON(R"({"zone":"Main","power":"on","volumeDb":1,"mute":true,"input":"x"})")));
    // An explicit null reads as an absent optional, and the unknown key "extra" is ignored.
    const auto status = ReceiverStatus::fromJSON(
        *parseJSON(R"({"zone":"main","power":"standby","volumeDb":1,"mute":true,"input":"x","soundMode":null,"extra":3})"));
    // ASSERT ends the test here on failure, before the empty optional would be dereferenced below.
    ASSERT_TRUE(status);
    EXPECT_EQ(status->soundMode, std::nullopt);
    EXPECT_EQ(status->power, ReceiverAPI::PowerState::standby);
}

TEST(ReceiverStatus, EqualityIsNumericAndCanonical)
{
    ReceiverStatus a = plainStatus();
    a.volumeDb = -0.0;
    ReceiverStatus b = plainStatus();
    b.volumeDb = 0.0;
    EXPECT_EQ(a, b);
    ReceiverStatus nan = plainStatus();
    nan.bass = std::nan("");
    // Comparing an object with itself means an identity shortcut in the equality operator would
    // fail this check.
    EXPECT_NE(nan, nan);
    ReceiverStatus composed = plainStatus();
    // U+00E9 and "e" followed by U+0301 are different code point sequences for the same text, so a
    // plain QString comparison would call them unequal.
    composed.input = QString::fromUtf8("Caf\u00e9");
    ReceiverStatus decomposed = plainStatus();
    decomposed.input = QString::fromUtf8("Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
}

TEST(APIValues, RawValuesAndListings)
{
    EXPECT_EQ(ReceiverAPI::zoneFromRaw("Main"), std::nullopt);
    EXPECT_EQ(ReceiverAPI::zoneFromRaw("main"), Zone::main);
    EXPECT_EQ(ReceiverAPI::allZones(), (QList<Zone>{Zone::main, Zone::zone2}));
    QStringList actions;
    for (auto action : ReceiverAPI::allPlaybackActions())
        actions.append(ReceiverAPI::rawValue(action));
    // List comparison is ordered, so reordering the actions fails as surely as adding or removing
    // one.
    EXPECT_EQ(actions, QStringList({"play", "pause", "next", "previous"}));
    EXPECT_EQ(volumeStepDirectionFromRaw("down"), VolumeStepDirection::down);
    EXPECT_EQ(ReceiverAPI::powerStateFromRaw("off"), std::nullopt);
}

} // namespace
