// The receiver volume control over a real HTTP client and the test receiver on loopback: what it
// reads, which requests it sends, and how it fails.

#include "macaudio/TransportVolumeControl.h"
#include "macaudio/VolumeSafetyError.h"
#include "receiver/YXCClient.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace tw {
namespace {

// Each test gets its own fake, loaded from a data folder, and its own client, so neither state nor
// requests carry over between tests. The folder macro is joined to the literal by the compiler and
// must itself be a string literal.
struct TransportVolumeControlTest : ::testing::Test {
    test::FakeReceiver fake{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A2070")};
    std::shared_ptr<YXCClient> client;

    void SetUp() override
    {
        // The client is built from the fake's host once the fake listens. If listening fails, the
        // assertion leaves client null and googletest skips the test body.
        ASSERT_TRUE(fake.listen());
        client = std::make_shared<YXCClient>(fake.host(), false);
    }
    // Starts from the zone's current status, so fields not named here stay as the fake holds them.
    // nullopt removes the key instead of writing null or false, which imitates a receiver that
    // leaves the field out.
    void setZone2(qint64 volume, std::optional<bool> mute, std::optional<QString> input = std::nullopt)
    {
        QJsonObject status = fake.state(QStringLiteral("zone2_getStatus"));
        status.insert(QStringLiteral("volume"), volume);
        if (mute)
            status.insert(QStringLiteral("mute"), *mute);
        else
            status.remove(QStringLiteral("mute"));
        if (input)
            status.insert(QStringLiteral("input"), *input);
        else
            status.remove(QStringLiteral("input"));
        fake.setState(QStringLiteral("zone2_getStatus"), status);
    }
    QStringList requests() const
    {
        QStringList lines;
        // A request with a query reads zone2/setVolume?volume=120; one without gets no question
        // mark.
        for (const auto &r : fake.requests())
            lines << (r.query.isEmpty() ? r.command() : r.command() + QLatin1Char('?') + r.query);
        return lines;
    }
};

TEST_F(TransportVolumeControlTest, ReadsTheZonesLevel)
{
    setZone2(97, true);
    TransportVolumeControl control(client, Zone::zone2);
    EXPECT_EQ(test::await(control.readLevel()), (ReceiverLevel{97, true}));
    EXPECT_EQ(requests(), QStringList{"zone2/getStatus"});
}

TEST_F(TransportVolumeControlTest, StatusWithoutMuteCannotBeRead)
{
    setZone2(97, std::nullopt);
    TransportVolumeControl control(client, Zone::zone2);
    try {
        test::await(control.readLevel());
        FAIL() << "read a level without mute";
    } catch (const VolumeSafetyError &e) {
        EXPECT_EQ(e, VolumeSafetyError::couldNotRead(QStringLiteral("the receiver did not report its volume")));
    }
    // lowerVolume has to read the level first, so the same incomplete status stops it before any
    // setVolume goes out.
    EXPECT_THROW(test::await(control.lowerVolume(10)), VolumeSafetyError);
    EXPECT_FALSE(requests().join(' ').contains(QStringLiteral("setVolume")));
}

TEST_F(TransportVolumeControlTest, LowersOnlyWhenAboveTheTargetAndMutes)
{
    struct Case {
        qint64 volume;
        QStringList requests;
    };
    // A level equal to the target of 120 costs one read and no command; 125 is read and then set
    // to 120.
    const Case cases[] = {
        {120, {"zone2/getStatus"}},
        {125, {"zone2/getStatus", "zone2/setVolume?volume=120"}},
    };
    TransportVolumeControl control(client, Zone::zone2);
    for (const Case &c : cases) {
        setZone2(c.volume, false);
        fake.clearRequests();
        test::await(control.lowerVolume(120));
        EXPECT_EQ(requests(), c.requests) << c.volume;
    }
    fake.clearRequests();
    test::await(control.setMute(true));
    EXPECT_EQ(requests(), QStringList{"zone2/setMute?enable=true"});
    // The last case left the fake at 120 and unmuted, so this read shows the effect of both
    // commands.
    EXPECT_EQ(test::await(control.readLevel()), (ReceiverLevel{120, true}));
}

TEST_F(TransportVolumeControlTest, CurrentInputNeverFails)
{
    TransportVolumeControl control(client, Zone::zone2);
    setZone2(10, false, QStringLiteral("airplay"));
    EXPECT_EQ(test::await(control.currentInput()), QStringLiteral("airplay"));
    // Leaving out the third argument removes the input set before, so no old value can answer.
    setZone2(10, false);
    EXPECT_EQ(test::await(control.currentInput()), std::nullopt);
    fake.failWithHttpStatus(500);
    EXPECT_EQ(test::await(control.currentInput()), std::nullopt);
    // The transport's own error reaches the volume safety unchanged.
    EXPECT_THROW(test::await(control.readLevel()), YXCError);
}

} // namespace
} // namespace tw
