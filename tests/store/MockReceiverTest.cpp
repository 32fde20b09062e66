// The fixture receiver: compiled-in fixtures, the playing scenario, commands applied to its
// own state, and the launch variants the store applies to it.

#include "StoreTestSupport.h"

#include "store/MockReceiver.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// Runs the event loop until the coroutine finishes and returns its value. The type has to be named
// by the caller, because the command alone doesn't tell the compiler which reply to decode.
template <typename T>
T fetch(MockReceiver &mock, const YXCCommand &command)
{
    return await(mock.fetch<T>(command));
}

} // namespace

// The constructor flag chooses between a receiver in the middle of a track and the plain idle
// fixtures.
TEST(MockReceiver, PlayingScenarioAndIdleFixture)
{
    MockReceiver playing(true);
    const PlayInfo info = fetch<PlayInfo>(playing, YXCCommand::getPlayInfo());
    EXPECT_EQ(info.playback, QStringLiteral("play"));
    EXPECT_EQ(info.playTime, 84);
    EXPECT_EQ(info.totalTime, 277);
    EXPECT_EQ(info.track, QStringLiteral("Midnight Drive"));
    const ZoneStatus main = fetch<ZoneStatus>(playing, YXCCommand::getStatus(Zone::main));
    EXPECT_EQ(main.power, QStringLiteral("on"));
    EXPECT_EQ(main.input, QStringLiteral("spotify"));
    EXPECT_EQ(main.toneControl, (ToneControl{QStringLiteral("manual"), 4, -2}));
    EXPECT_EQ(main.volume, 96);
    // Raw steps and decibels must agree on the fixture's scale, which starts at -80.5 dB and rises
    // by 0.5 dB a step: -80.5 + 96 * 0.5 = -32.5.
    EXPECT_EQ(main.actualVolume->value, -32.5);

    MockReceiver idle(false);
    EXPECT_EQ(fetch<PlayInfo>(idle, YXCCommand::getPlayInfo()).playback, QStringLiteral("stop"));
    EXPECT_EQ(fetch<DeviceInfo>(idle, YXCCommand::getDeviceInfo()).modelName, QStringLiteral("RX-A2A"));
    EXPECT_EQ(fetch<NetworkStatus>(idle, YXCCommand::getNetworkStatus()).networkName, QStringLiteral("Den"));
    EXPECT_EQ(fetch<SignalInfo>(idle, YXCCommand::getSignalInfo(Zone::zone2)), SignalInfo::sample(QStringLiteral("pcm")));
    const Features features = fetch<Features>(idle, YXCCommand::getFeatures());
    // The order matters in this comparison: main comes before zone2.
    EXPECT_EQ(features.zones(), (QList<Zone>{Zone::main, Zone::zone2}));
    EXPECT_TRUE(features.zoneFeatures(Zone::main)->volumeScale().has_value());
    EXPECT_TRUE(features.zoneFeatures(Zone::main)->funcList.contains(QStringLiteral("signal_info")));
}

TEST(MockReceiver, CommandsChangeItsState)
{
    // One receiver serves all the cases, so their order is part of the test. The second power
    // toggle returns zone2 to standby only because the first one switched it on, and next leaves
    // playback at play after the case before it started it.
    MockReceiver mock(false);
    struct Case {
        YXCCommand command;
        std::function<bool(MockReceiver &)> check;
    };
    // Either volume command updates both values: raw 90 gives -80.5 + 45 = -35.5 dB, and -32.3 dB
    // gives (80.5 - 32.3) / 0.5 = 96.4, so raw 96, while the decibel value is kept as sent. An
    // input without a known text, such as phono, must clear the old text, or the name of the
    // previous input would stay.
    const Case cases[] = {
        {YXCCommand::setVolume(Zone::main, 90),
         [](MockReceiver &m) { return m.status[Zone::main].volume == 90 && m.status[Zone::main].actualVolume->value == -35.5; }},
        {YXCCommand::setActualVolume(Zone::main, -32.3),
         [](MockReceiver &m) { return m.status[Zone::main].volume == 96 && m.status[Zone::main].actualVolume->value == -32.3; }},
        {YXCCommand::setPower(Zone::zone2, PowerState::toggle),
         [](MockReceiver &m) { return m.status[Zone::zone2].power == QStringLiteral("on"); }},
        {YXCCommand::setPower(Zone::zone2, PowerState::toggle),
         [](MockReceiver &m) { return m.status[Zone::zone2].power == QStringLiteral("standby"); }},
        {YXCCommand::setToneControl(Zone::main, std::nullopt, std::nullopt, 5),
         [](MockReceiver &m) { return m.status[Zone::main].toneControl == ToneControl{QStringLiteral("manual"), 0, 5}; }},
        {YXCCommand::setInput(Zone::main, QStringLiteral("hdmi2")),
         [](MockReceiver &m) { return m.status[Zone::main].inputText == QStringLiteral("Game"); }},
        {YXCCommand::setInput(Zone::main, QStringLiteral("phono")),
         [](MockReceiver &m) { return !m.status[Zone::main].inputText.has_value(); }},
        {YXCCommand::setPlayback(PlaybackAction::play),
         [](MockReceiver &m) { return m.playInfo.playback == QStringLiteral("play"); }},
        {YXCCommand::setPlayback(PlaybackAction::next),
         [](MockReceiver &m) { return m.playInfo.playTime == 0 && m.playInfo.playback == QStringLiteral("play"); }},
        {YXCCommand::setMute(Zone::zone2, true), [](MockReceiver &m) { return m.status[Zone::zone2].mute == true; }},
        {YXCCommand::getStatus(Zone::main), [](MockReceiver &) { return true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.path().toStdString());
        await(mock.send(c.command));
        EXPECT_TRUE(c.check(mock));
    }
    // Each command is recorded once and in order, the read sent through send at the end included.
    EXPECT_EQ(mock.performed.size(), qsizetype(std::size(cases)));
    EXPECT_EQ(mock.performed.last(), YXCCommand::getStatus(Zone::main));

    await(mock.subscribe(41100));
    await(mock.subscribe(41100));
    // Subscribing again to the same port is recorded again, so a test can count the renewals.
    EXPECT_EQ(mock.registeredPorts, (QList<quint16>{41100, 41100}));
}

TEST(MockReceiver, FetchingASetCommandFailsWithResponseCode4)
{
    MockReceiver mock(false);
    // Sending a read is fine, as its reply is simply not used. Fetching with a set command fails,
    // since it has no status to decode.
    EXPECT_EQ(awaitError(mock.send(YXCCommand::getStatus(Zone::main))), std::nullopt);
    // The receiver is passed as a parameter and not captured: a coroutine keeps its parameters in
    // its own frame, but captures live in the lambda object, which may be gone when the coroutine
    // resumes.
    const auto error = await(catchError([](MockReceiver &m) -> QCoro::Task<void> {
        co_await m.fetch<ZoneStatus>(YXCCommand::setVolume(Zone::main, 1));
    }(mock)));
    EXPECT_EQ(error, QStringLiteral("main/setVolume failed (response code 4)."));
}

TEST(MockReceiver, AlbumArtOnlyForItsExactPath)
{
    MockReceiver mock(true);
    // The path is compared as a whole, so an added query or a different file name gives an empty
    // result and no error.
    const auto art = await(mock.albumArt(QString::fromLatin1(kMockAlbumArtPath)));
    ASSERT_TRUE(art.has_value());
    EXPECT_EQ(art->size(), QSize(400, 400));
    EXPECT_FALSE(await(mock.albumArt(QString::fromLatin1(kMockAlbumArtPath) + QStringLiteral("?x=1"))).has_value());
    EXPECT_FALSE(await(mock.albumArt(QStringLiteral("/yamahaRemoteControl/AlbumART/mock.png"))).has_value());
}

TEST(MockReceiver, LaunchVariants)
{
    LaunchOptions launch;
    launch.mock = true;
    launch.mockSpotifyIdle = true;
    launch.mockExtraBass = true;
    launch.mockSurroundAI = true;
    launch.mockSignal = QStringLiteral("atmos");
    TestSettings settings;
    auto transport = ReceiverStore::makeTransport(settings.settings, launch);
    // The pointer is borrowed; the transport owns the receiver and has to outlive each use below.
    // The cast gives null if the launch options didn't lead to a fixture receiver.
    auto *mock = dynamic_cast<MockReceiver *>(transport.get());
    ASSERT_NE(mock, nullptr);
    EXPECT_EQ(mock->playInfo.playback, QStringLiteral("stop")); // the idle fixture
    EXPECT_EQ(mock->status[Zone::main].input, QStringLiteral("spotify")); // the scenario stays
    EXPECT_EQ(mock->status[Zone::main].extraBass, true);
    EXPECT_EQ(mock->status[Zone::main].surroundAi, true);
    EXPECT_TRUE(mock->features.zoneFeatures(Zone::main)->funcList.contains(QStringLiteral("surround_ai")));
    EXPECT_EQ(mock->signalInfo, SignalInfo::sample(QStringLiteral("atmos")));
    // The launch option has already added the function, so a second call must find it there and
    // not list it twice.
    mock->enableSurroundAI();
    EXPECT_EQ(mock->features.zoneFeatures(Zone::main)->funcList.count(QStringLiteral("surround_ai")), 1);
}
