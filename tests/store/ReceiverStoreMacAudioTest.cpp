// The store's Mac-audio actions against the fake receiver: the cap in raw steps, the receiver's
// name, the refusals, the duplicate start, stopping for another input, status changes passed
// on to a streaming session, and its volume control across a recovery.

#include "macaudio/MacAudioForwarder.h"
#include "macaudio/MockForwardingBackend.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SubprocessTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tw {
namespace {

using test::FakeReceiver;
using State = MacAudioForwarder::State;

// A session holds the link that was current when it began. The link is lost (an HTTP error),
// and a recovery finds the saved receiver again: at the same address however either side writes
// it, at another one, or "at the same address" where another device answers by the time it is
// asked. In the addresses, %1 is the receiver's port and %2 another receiver's.
struct Recovery {
    const char *what;
    const char *saved;
    const char *found;
    bool anotherDeviceAnswers;
    std::optional<QString> refusal; // absent: the session's control goes on
    bool onPort80 = false;          // needs the receiver on port 80, in a network of the test's own
};
const QString kLinkChanged = QStringLiteral("The connection to the receiver changed, so the request was not sent.");
const QString kOtherDevice = QStringLiteral("The saved address belongs to another receiver.");
const Recovery kRecoveries[] = {
    {"the same receiver at the same address", "127.0.0.1:%1", "127.0.0.1:%1", false, std::nullopt},
    {"saved by name, found by address", "localhost:%1", "127.0.0.1:%1", false, std::nullopt},
    {"saved by address, found by name", "127.0.0.1:%1", "localhost:%1", false, std::nullopt},
    {"saved with port 80, found without", "127.0.0.1:80", "127.0.0.1", false, std::nullopt, true},
    {"saved by name without a port, found with port 80", "localhost", "127.0.0.1:80", false, std::nullopt, true},
    {"another device at the same address", "127.0.0.1:%1", "127.0.0.1:%1", true, kOtherDevice},
    {"another device at the same address, saved by name", "localhost:%1", "127.0.0.1:%1", true, kOtherDevice},
    {"the same receiver at another address", "127.0.0.1:%1", "127.0.0.1:%2", false, kLinkChanged},
    {"the same receiver at another port of its name", "localhost:%1", "localhost:%2", false, kLinkChanged},
};
constexpr const char *kOnPort80Marker = "TONEWICK_TEST_RECEIVER_ON_PORT_80";

class ReceiverStoreMacAudio : public ::testing::Test {
protected:
    // In a network of its own the test may serve the receiver on its usual port.
    void SetUp() override
    {
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, test::insideSubprocess(kOnPort80Marker) ? 80 : 0));
    }

    ReceiverStore &connect(LaunchOptions launch = test::testLaunch()) { return connect(fake.host(), launch); }
    ReceiverStore &connect(const QString &host, LaunchOptions launch = test::testLaunch())
    {
        clock.autoAdvance = false;
        ReceiverStoreOptions options;
        options.forwardingBackend = backend;
        options.macAudio = {clock.clock(), clock.sleep(), [](const LogAction &) { return std::make_shared<QObject>(); }};
        rig = std::make_unique<test::StoreRig>(launch, options);
        rig->settings.settings.setHost(host);
        ReceiverStore &store = rig->make();
        test::await(store.start());
        return store;
    }
    // Plays the forwarder's clock in slices, giving the receiver's replies real time between them.
    void play(double seconds)
    {
        for (int i = 0; i < std::lround(seconds * 10); ++i) {
            clock.advance(std::chrono::milliseconds(100));
            test::waitUntil([] { return false; }, std::chrono::milliseconds(5));
        }
    }
    void streamMain(ReceiverStore &store)
    {
        store.startMacAudio();
        ASSERT_TRUE(test::waitUntil([&] {
            play(0.5);
            return store.macAudio().state() == State::streaming();
        }));
    }

    void playRecovery(const Recovery &c)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(moved.port() != 0 || moved.listen());
        const auto spelt = [&](const char *address) {
            return QString::fromLatin1(address)
                .replace(QLatin1String("%1"), QString::number(fake.port()))
                .replace(QLatin1String("%2"), QString::number(moved.port()));
        };
        // Every recovery starts from the receiver's first volume, above the level it lowers to.
        if (!firstStatus)
            firstStatus = fake.state(QStringLiteral("main_getStatus"));
        fake.setState(QStringLiteral("main_getStatus"), *firstStatus);
        fake.setState(QStringLiteral("system_getDeviceInfo"), moved.state(QStringLiteral("system_getDeviceInfo")));
        ReceiverStore &store = connect(spelt(c.saved));
        ASSERT_TRUE(store.connection().isConnected());
        const QString savedID = *store.settings().deviceID();
        streamMain(store);
        const std::shared_ptr<ReceiverVolumeControl> control = store.macAudio().target()->control;

        fake.failWithHttpStatus(503);
        EXPECT_TRUE(test::awaitError(store.transport()->fetchData(YXCCommand::getNetworkStatus())));
        fake.failWithHttpStatus(0);
        if (c.anotherDeviceAnswers) {
            QJsonObject info = fake.state(QStringLiteral("system_getDeviceInfo"));
            info.insert(QStringLiteral("device_id"), QStringLiteral("OTHER-ID"));
            fake.setState(QStringLiteral("system_getDeviceInfo"), info);
        }
        rig->discovery->results = {test::discovered("Den", spelt(c.found), savedID)};
        test::await(store.recover());
        fake.clearRequests();
        moved.clearRequests();

        EXPECT_EQ(test::awaitError(control->readLevel()), c.refusal);
        EXPECT_EQ(test::awaitError(control->lowerVolume(10)), c.refusal);
        const QStringList lowered{QStringLiteral("main/setVolume?volume=10")};
        EXPECT_EQ(test::commandLog(fake, false), c.refusal ? QStringList() : lowered);
        EXPECT_TRUE(test::commandLog(moved, false).isEmpty());
        // Pressed again after a recovery that kept the link, the session goes on as it was.
        if (!c.refusal) {
            store.startMacAudio();
            EXPECT_EQ(store.macAudio().target()->control, control);
        }
        store.macAudio().stop(std::nullopt, false);
    }

    FakeReceiver fake{test::fixturesFolder()};
    FakeReceiver moved{test::fixturesFolder()}; // listens once a recovery is played
    std::optional<QJsonObject> firstStatus;
    test::ManualClock clock;
    std::shared_ptr<MockForwardingBackend> backend = std::make_shared<MockForwardingBackend>();
    std::unique_ptr<test::StoreRig> rig;
};

TEST_F(ReceiverStoreMacAudio, CapInRawStepsFollowsTheMaximumOnTheZonesGrid)
{
    ReceiverStore &store = connect();
    const struct {
        double maxDB;
        qint64 capRaw;
    } cases[] = {{-20.0, 121}, {-20.3, 120}, {20.0, 161}, {-90.0, 0}};
    for (const auto &c : cases) {
        store.settings().setMaxVolumeDB(c.maxDB);
        store.startMacAudio();
        ASSERT_TRUE(store.macAudio().target());
        EXPECT_EQ(store.macAudio().target()->capRaw, c.capRaw) << c.maxDB;
        store.macAudio().stop(std::nullopt, false);
    }
    // A scale without raw steps caps at 0; without features there is no cap.
    store.settings().setMaxVolumeDB(-20.0);
    QJsonObject json = fake.state(QStringLiteral("system_getFeatures"));
    QJsonArray zones = json.value(QStringLiteral("zone")).toArray();
    QJsonObject main = zones[0].toObject();
    QJsonArray steps;
    for (const auto &step : main.value(QStringLiteral("range_step")).toArray())
        if (step.toObject().value(QStringLiteral("id")).toString() != QLatin1String("volume"))
            steps.append(step);
    main.insert(QStringLiteral("range_step"), steps);
    zones[0] = main;
    json.insert(QStringLiteral("zone"), zones);
    store.setFeatures(ReceiverTransport::decodeReply<Features>(QJsonDocument(json).toJson(), QStringLiteral("system/getFeatures")));
    EXPECT_EQ(store.macAudioCapRaw(Zone::main), 0);
    store.setFeatures(std::nullopt);
    store.startMacAudio();
    EXPECT_EQ(store.macAudio().target()->capRaw, std::nullopt);
}

TEST_F(ReceiverStoreMacAudio, ReceiverNameFallsBackToTheZoneTextThenAGenericName)
{
    QJsonObject network = fake.state(QStringLiteral("system_getNetworkStatus"));
    network.insert(QStringLiteral("network_name"), QString());
    fake.setState(QStringLiteral("system_getNetworkStatus"), network);
    ReceiverStore &store = connect();
    EXPECT_EQ(store.macAudioReceiverName(Zone::main), QStringLiteral("Den"));
    EXPECT_EQ(store.macAudioReceiverName(Zone::zone2), QStringLiteral("Patio"));
    store.setNames(std::nullopt);
    EXPECT_EQ(store.macAudioReceiverName(Zone::main), QStringLiteral("the receiver"));
    store.setSelectedZone(Zone::zone2);
    store.startMacAudio();
    const auto &target = store.macAudio().target();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->receiverName, QStringLiteral("the receiver"));
    EXPECT_EQ(target->host, fake.host());
    // The control and the input reader address the zone that was selected, over the same transport.
    EXPECT_EQ(test::await(target->currentInput()), fake.state("zone2_getStatus").value("input").toString());
}

TEST_F(ReceiverStoreMacAudio, RefusalsStopTheForwarderAndShowWhy)
{
    LaunchOptions readOnly = test::testLaunch();
    readOnly.readOnly = true;
    ReceiverStore &store = connect(readOnly);
    store.startMacAudio();
    EXPECT_EQ(store.macAudio().state(),
              State::failed("Read-only mode: AirPlay was not selected and no computer audio was sent."));
    EXPECT_EQ(backend->resolveCount, 0);
    EXPECT_TRUE(test::commandLog(fake, false).isEmpty());

    ReceiverStore &writable = connect();
    writable.settings().setHost(QString());
    writable.startMacAudio();
    EXPECT_EQ(writable.macAudio().state(), State::failed("Connect to the receiver first. No computer audio was sent."));
    writable.settings().setHost(fake.host());
    writable.reconnect(); // connecting, with a transport
    writable.startMacAudio();
    EXPECT_EQ(writable.macAudio().state(), State::failed("Connect to the receiver first. No computer audio was sent."));
    EXPECT_FALSE(writable.macAudio().target());
}

TEST_F(ReceiverStoreMacAudio, StartingTwiceForTheSameZoneKeepsTheSession)
{
    ReceiverStore &store = connect();
    store.startMacAudio();
    const auto first = store.macAudio().target()->control;
    play(1.0);
    store.startMacAudio();
    EXPECT_EQ(store.macAudio().target()->control, first);
    // The receiver was put on AirPlay once, through the store's own input command.
    EXPECT_TRUE(test::waitUntil([&] { return test::commandLog(fake, false).contains("main/setInput?input=airplay"); }));
    EXPECT_EQ(store.status().at(Zone::main).input, QStringLiteral("airplay"));

    store.setSelectedZone(Zone::zone2);
    store.startMacAudio();
    EXPECT_NE(store.macAudio().target()->control, first);
    EXPECT_EQ(store.macAudioZone(), Zone::zone2);

    store.macAudio().setState(State::failed("x"));
    const auto second = store.macAudio().target()->control;
    store.startMacAudio();
    EXPECT_NE(store.macAudio().target()->control, second);
}

TEST_F(ReceiverStoreMacAudio, PickingAnotherInputStopsWithItsName)
{
    ReceiverStore &store = connect();
    store.stopMacAudio("hdmi1"); // idle without a note: nothing
    EXPECT_EQ(store.macAudio().note(), std::nullopt);
    const struct {
        const char *input;
        bool withNames;
        const char *note;
    } cases[] = {{"hdmi2", true, "Stopped: you chose Game."},
                 {"tape_deck", true, "Stopped: you chose tape_deck."},
                 {"hdmi2", false, "Stopped: you chose hdmi2."}};
    const NameText names = *store.names();
    for (const auto &c : cases) {
        store.setNames(c.withNames ? std::optional<NameText>(names) : std::nullopt);
        store.startMacAudio();
        store.stopMacAudio(c.input);
        EXPECT_EQ(store.macAudio().state(), State::idle());
        EXPECT_EQ(store.macAudio().note(), QString::fromUtf8(c.note));
    }
    // An idle forwarder keeps its note; a failed one is cleared.
    store.stopMacAudio("hdmi1");
    EXPECT_EQ(store.macAudio().note(), QStringLiteral("Stopped: you chose hdmi2."));
    store.macAudio().setState(State::failed("x"));
    store.stopMacAudio("hdmi1");
    EXPECT_EQ(store.macAudio().state(), State::idle());
    EXPECT_EQ(store.macAudio().note(), std::nullopt);
}

TEST_F(ReceiverStoreMacAudio, SendingZonesStatusIsPassedOnAfterEveryChange)
{
    ReceiverStore &store = connect();
    const struct {
        const char *name;
        std::function<void(ReceiverStore &)> change;
        std::optional<QString> note; // absent: still streaming
    } cases[] = {
        {"main switched to another input", [](ReceiverStore &s) { s.editZoneStatus(Zone::main, [](ZoneStatus &z) { z.input = "spotify"; }); },
         QStringLiteral("Stopped: Den switched to another input.")},
        // A change of zone 2 passes main's status on again: main is in standby by now.
        {"zone 2 changed while main is off",
         [](ReceiverStore &s) {
             ZoneStatus main = s.status().at(Zone::main);
             main.power = "standby";
             std::map<Zone, ZoneStatus> all = s.status();
             all[Zone::main] = main;
             s.setStatus(all);
             s.editZoneStatus(Zone::zone2, [](ZoneStatus &z) { z.volume = 3; });
         },
         QStringLiteral("Stopped: Den was switched off.")},
        {"main without power, on AirPlay",
         [](ReceiverStore &s) { s.editZoneStatus(Zone::main, [](ZoneStatus &z) { z.power.reset(); }); }, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store.editZoneStatus(Zone::main, [](ZoneStatus &z) { z.power = "on"; });
        streamMain(store);
        play(3.2);
        c.change(store);
        EXPECT_EQ(store.macAudio().note(), c.note);
        EXPECT_EQ(store.macAudio().state(), c.note ? State::idle() : State::streaming());
        store.macAudio().stop(std::nullopt, false);
    }
}

TEST_F(ReceiverStoreMacAudio, ASessionKeepsItsVolumeControlAcrossARecoveryThatFindsTheSameReceiverThere)
{
    for (const Recovery &c : kRecoveries)
        if (!c.onPort80)
            playRecovery(c);
}

TEST_F(ReceiverStoreMacAudio, ASessionKeepsItsVolumeControlWhetherTheReceiversPortIsWrittenOrNot)
{
    if (!test::insideSubprocess(kOnPort80Marker)) {
        test::rerunInside(QStringLiteral("in-network-namespace.sh"), kOnPort80Marker);
        return;
    }
    for (const Recovery &c : kRecoveries)
        if (c.onPort80)
            playRecovery(c);
}

} // namespace
} // namespace tw
