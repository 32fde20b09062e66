// Push events applied to the store, the refreshes they make due, album art with its tint,
// and which datagrams are believed at all.

#include "ScriptedTransport.h"
#include "StoreTestSupport.h"

#include "store/AlbumArtTint.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

QByteArray playInfoJson(const QString &track, const QString &art)
{
    return QStringLiteral(R"({"response_code":0,"input":"spotify","playback":"play","play_time":10,)"
                          R"("total_time":200,"artist":"A","track":"%1","albumart_url":"%2"})")
        .arg(track, art)
        .toUtf8();
}

QImage solid(QColor colour)
{
    QImage image(16, 16, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

class ReceiverStoreEvents : public ::testing::Test {
protected:
    ReceiverStore &connected()
    {
        rig.storeOptions.transport = transport;
        rig.settings.settings.setHost(QStringLiteral("127.0.0.1")); // nothing is sent there
        ReceiverStore &store = rig.make();
        await(store.start());
        transport->log.clear();
        return store;
    }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(fixturesFolder());
    StoreRig rig;
};

} // namespace

TEST_F(ReceiverStoreEvents, VolumeEventAppliesAtOnceAndRefreshesTheZone)
{
    ReceiverStore &store = connected();
    store.handleEvent(R"({"device_id":"MOCKA2A00001","main":{"volume":90}})");
    EXPECT_EQ(store.status().at(Zone::main).volume, 90);
    EXPECT_EQ(store.status().at(Zone::main).actualVolume, (ActualVolume{QStringLiteral("db"), -35.5, QStringLiteral("dB")}));
    EXPECT_EQ(store.lastEventAt(), rig.time.now());
    ASSERT_TRUE(waitUntil([&] { return transport->log.contains(QStringLiteral("main/getStatus")); }));
}

TEST_F(ReceiverStoreEvents, AnotherReceiversEventChangesNothing)
{
    ReceiverStore &store = connected();
    const auto before = store.status();
    store.handleEvent(R"({"device_id":"SOMEONE-ELSE","main":{"power":"on","mute":true}})");
    EXPECT_EQ(store.status(), before);
    EXPECT_FALSE(store.lastEventAt().has_value());
    store.handleEvent(R"({"main":{"power":"on","mute":true}})");
    EXPECT_EQ(store.status().at(Zone::main).power, QStringLiteral("on"));
    EXPECT_EQ(store.status().at(Zone::main).mute, true);
    store.handleEvent("not json");
    store.handleEvent("[1,2]");
    EXPECT_EQ(store.status().at(Zone::main).power, QStringLiteral("on"));
}

TEST_F(ReceiverStoreEvents, UnknownZoneGainsStatusOnlyThroughItsRefresh)
{
    transport->replies.remove(QStringLiteral("zone2/getStatus"));
    ReceiverStore &store = connected();
    ASSERT_EQ(store.availableZones(), QList<Zone>{Zone::main});
    store.handleEvent(R"({"zone2":{"power":"on"}})");
    EXPECT_EQ(store.availableZones(), QList<Zone>{Zone::main});

    transport->replies.insert(QStringLiteral("zone2/getStatus"), R"({"response_code":0,"power":"on"})");
    store.handleEvent(R"({"zone2":{"status_updated":true}})");
    ASSERT_TRUE(waitUntil([&] { return store.availableZones().size() == 2; }));
    EXPECT_EQ(store.status().at(Zone::zone2).power, QStringLiteral("on"));
}

TEST_F(ReceiverStoreEvents, PlayTimeMovesOnlyExistingPlayInfo)
{
    transport->replies.remove(QStringLiteral("netusb/getPlayInfo"));
    ReceiverStore &store = connected();
    ASSERT_FALSE(store.playInfo().has_value());
    store.handleEvent(R"({"netusb":{"play_time":120}})");
    EXPECT_FALSE(store.playInfo().has_value());

    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"), playInfoJson("T", ""));
    await(store.refresh(YXCEvent::Refresh::playInfo()));
    rig.time.advance(std::chrono::seconds(5));
    store.handleEvent(R"({"netusb":{"play_time":120}})");
    EXPECT_EQ(store.playInfo()->playTime, 120);
    EXPECT_EQ(store.playInfoReceivedAt(), rig.time.now());
    EXPECT_EQ(store.playPosition(rig.time.now() + std::chrono::milliseconds(10900)), 130);
}

TEST_F(ReceiverStoreEvents, SamePlayInfoKeepsItsClockAndArt)
{
    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"), playInfoJson("T", "/art/a.png"));
    transport->art.insert(QStringLiteral("/art/a.png"), solid(Qt::red));
    ReceiverStore &store = connected();
    const auto received = store.playInfoReceivedAt();
    ASSERT_TRUE(store.albumArt().has_value());
    rig.time.advance(std::chrono::seconds(3));
    await(store.refresh(YXCEvent::Refresh::playInfo()));
    EXPECT_EQ(store.playInfoReceivedAt(), received);
    EXPECT_EQ(transport->artRequests, QStringList{"/art/a.png"});
    EXPECT_EQ(store.displayTint(), mixColors(*artworkAccentColor(solid(Qt::red), 12), defaultDisplayTint(), 0.45));

    // A reply without album art clears it and brings the default tint back.
    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"), playInfoJson("U", ""));
    await(store.refresh(YXCEvent::Refresh::playInfo()));
    EXPECT_FALSE(store.albumArt().has_value());
    EXPECT_EQ(store.displayTint(), defaultDisplayTint());
}

TEST_F(ReceiverStoreEvents, LateArtOfAnOlderPathIsDropped)
{
    ReceiverStore &store = connected();
    transport->art.insert(QStringLiteral("/a.png"), solid(Qt::red));
    transport->art.insert(QStringLiteral("/b.png"), solid(Qt::blue));
    transport->artDelays.insert(QStringLiteral("/a.png"), std::chrono::milliseconds(60));
    auto first = store.loadAlbumArt(QStringLiteral("/a.png"));
    await(store.loadAlbumArt(QStringLiteral("/b.png")));
    await(std::move(first));
    ASSERT_TRUE(store.albumArt().has_value());
    EXPECT_EQ(store.albumArt()->pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ReceiverStoreEvents, LateArtOfThePreviousReceiverIsDroppedAndTheCurrentOneLoadsItsOwn)
{
    // Both receivers announce the same cover path; the old one answers late. Whether the
    // transport changes by a reconnect or by a recovery that finds the receiver at another
    // address, the current receiver's cover shows.
    for (const bool recovery : {false, true}) {
        auto old = std::make_shared<ScriptedTransport>(fixturesFolder());
        auto next = std::make_shared<ScriptedTransport>(fixturesFolder());
        next->replies.insert(QStringLiteral("netusb/getPlayInfo"), playInfoJson("T", "/a.png"));
        next->art.insert(QStringLiteral("/a.png"), solid(Qt::blue));
        StoreRig local;
        local.storeOptions.transport = old;
        local.storeOptions.transportFactory = [next](const QString &) { return next; };
        local.settings.settings.setHost(QStringLiteral("127.0.0.1")); // nothing is sent there
        local.settings.settings.setDeviceID(QStringLiteral("MOCKA2A00001"));
        local.discovery->results = {discovered("Den", QStringLiteral("127.0.0.2"), "MOCKA2A00001")};
        ReceiverStore &store = local.make();
        await(store.start());
        old->art.insert(QStringLiteral("/a.png"), solid(Qt::red));
        old->artDelays.insert(QStringLiteral("/a.png"), std::chrono::milliseconds(60));
        auto late = store.loadAlbumArt(QStringLiteral("/a.png"));
        if (recovery)
            await(store.recover());
        else
            store.reconnect();
        await(std::move(late));
        ASSERT_TRUE(waitUntil([&] {
            return store.albumArt().has_value() && store.albumArt()->pixelColor(0, 0) == QColor(Qt::blue);
        })) << (recovery ? "recovery" : "reconnect");
        EXPECT_EQ(next->artRequests, QStringList{QStringLiteral("/a.png")});
        store.cancelTasks();
    }
}

TEST_F(ReceiverStoreEvents, SignalInfoFollowsStatusUpdatedOfTheSelectedZoneEvenWhenTheRefreshFails)
{
    transport->replies.insert(QStringLiteral("main/getStatus"), R"({"response_code":0,"power":"on"})");
    transport->replies.insert(QStringLiteral("main/getSignalInfo"),
                              R"({"response_code":0,"audio":{"error":0,"format":"PCM","fs":"48 kHz","bit":"24 bit"}})");
    ReceiverStore &store = connected();
    store.setSignalStripVisible(true);
    store.signalDisplayChanged();
    ASSERT_TRUE(store.shouldFetchSignalInfo());

    store.handleEvent(R"({"main":{"volume":80}})"); // no status_updated: no signal request
    ASSERT_TRUE(waitUntil([&] { return transport->log.contains(QStringLiteral("main/getStatus")); }));
    QTest::qWait(10);
    EXPECT_FALSE(transport->log.contains(QStringLiteral("main/getSignalInfo")));

    transport->failing.insert(QStringLiteral("main/getStatus"));
    store.handleEvent(R"({"main":{"status_updated":true}})");
    ASSERT_TRUE(waitUntil([&] { return store.visibleSignalInfo().has_value(); }));
    EXPECT_EQ(store.visibleSignalInfo()->audio->format, QStringLiteral("PCM"));
}

TEST_F(ReceiverStoreEvents, ABurstOfEventsCostsAtMostTwoRunsOfEachRequest)
{
    // Every event of the burst makes the main zone's status, what is playing and the signal
    // due; each request is made once at once and once more after it for the whole burst, and
    // that last run reads what the receiver says after the burst began.
    transport->replies.insert(QStringLiteral("main/getStatus"), R"({"response_code":0,"power":"on","volume":10})");
    transport->replies.insert(QStringLiteral("main/getSignalInfo"),
                              R"({"response_code":0,"audio":{"error":0,"format":"PCM","fs":"48 kHz","bit":"24 bit"}})");
    for (const char *path : {"main/getStatus", "netusb/getPlayInfo", "main/getSignalInfo"})
        transport->delays.insert(QString::fromLatin1(path), std::chrono::milliseconds(40));
    ReceiverStore &store = connected();
    store.setSignalStripVisible(true);
    store.signalDisplayChanged();
    ASSERT_TRUE(store.shouldFetchSignalInfo());

    const QByteArray datagram = R"({"main":{"status_updated":true},"netusb":{"play_info_updated":true}})";
    store.handleEvent(datagram);
    ASSERT_TRUE(waitUntil([&] { return transport->log.contains(QStringLiteral("main/getStatus")); }));
    transport->replies.insert(QStringLiteral("main/getStatus"), R"({"response_code":0,"power":"on","volume":77})");
    for (int i = 0; i < 2000; ++i)
        store.handleEvent(datagram);

    ASSERT_TRUE(waitUntil([&] { return store.status().at(Zone::main).volume == 77; }));
    QTest::qWait(300); // anything still to come would have come by now
    EXPECT_EQ(transport->log.count(QStringLiteral("main/getStatus")), 2);
    EXPECT_EQ(transport->log.count(QStringLiteral("netusb/getPlayInfo")), 2);
    EXPECT_EQ(transport->log.count(QStringLiteral("main/getSignalInfo")), 2);
    EXPECT_EQ(store.visibleSignalInfo()->audio->format, QStringLiteral("PCM"));

    // Once the burst is over, a single event is served at once again.
    transport->log.clear();
    store.handleEvent(R"({"main":{"volume":20}})");
    ASSERT_TRUE(waitUntil([&] { return transport->log.contains(QStringLiteral("main/getStatus")); }));
}

TEST_F(ReceiverStoreEvents, DatagramsAreBelievedOnlyFromTheReceiversAddress)
{
    FakeReceiver fake(fixturesFolder());
    ASSERT_TRUE(fake.listen());
    StoreRig local;
    local.settings.settings.setHost(fake.host());
    ReceiverStore &store = local.make();
    await(store.start());
    ASSERT_TRUE(waitUntil([&] { return fake.registeredPort().has_value() && store.eventPort().has_value(); }));

    // Another host on the network (another loopback address here) cannot forge events.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    stranger.writeDatagram(R"({"main":{"power":"on","mute":true}})", QHostAddress::LocalHost, *store.eventPort());
    QTest::qWait(50);
    EXPECT_FALSE(store.lastEventAt().has_value());
    EXPECT_EQ(store.status().at(Zone::main).power, QStringLiteral("standby"));

    // The receiver itself is heard, and the store says so.
    ASSERT_TRUE(fake.sendEvent(R"({"device_id":"MOCKA2A00001","main":{"power":"on"}})"));
    ASSERT_TRUE(waitUntil([&] { return store.lastEventAt().has_value(); }));
    EXPECT_EQ(store.status().at(Zone::main).power, QStringLiteral("on"));
    EXPECT_EQ(store.statusLine(), QStringLiteral("Live \u00B7 push events"));
    store.cancelTasks();
}

TEST_F(ReceiverStoreEvents, ANamedReceiverIsHeardOnceItsNameIsResolved)
{
    FakeReceiver fake(fixturesFolder());
    ASSERT_TRUE(fake.listen());
    StoreRig local;
    local.settings.settings.setHost(QStringLiteral("localhost:") + QString::number(fake.port()));
    ReceiverStore &store = local.make();
    await(store.start());
    ASSERT_EQ(store.connection(), ConnectionState::connected());
    ASSERT_TRUE(waitUntil([&] { return fake.registeredPort().has_value(); }));
    // The first datagram starts the lookup of the name; once it is in, events are applied.
    ASSERT_TRUE(waitUntil([&] {
        fake.sendEvent(R"({"main":{"power":"on"}})");
        return store.lastEventAt().has_value();
    }));
    EXPECT_EQ(store.status().at(Zone::main).power, QStringLiteral("on"));
    store.cancelTasks();
}

// Push datagrams sent to the store's event port from this computer.
class EventSender {
public:
    EventSender() { bound_ = socket_.bind(QHostAddress::LocalHost, 0); }
    bool send(ReceiverStore &store, const QByteArray &datagram)
    {
        return bound_ && store.eventPort()
               && socket_.writeDatagram(datagram, QHostAddress::LocalHost, *store.eventPort()) == datagram.size();
    }

private:
    QUdpSocket socket_;
    bool bound_ = false;
};

TEST_F(ReceiverStoreEvents, ABurstReadInOneTurnIsAppliedAsOneEventWithOneRequestOfEachKind)
{
    for (const char *path : {"main/getStatus", "netusb/getPlayInfo"})
        transport->delays.insert(QString::fromLatin1(path), std::chrono::milliseconds(40));
    ReceiverStore &store = connected();
    ASSERT_TRUE(waitUntil([&] { return store.eventPort().has_value(); }));
    QList<std::optional<qint64>> published;
    QObject::connect(&store, &ReceiverStore::statusChanged, &store,
                     [&] { published << store.status().at(Zone::main).volume; });

    // All of these wait in the event socket before the event loop turns.
    EventSender receiver;
    for (int volume = 1; volume <= 100; ++volume)
        ASSERT_TRUE(receiver.send(store, QStringLiteral(R"({"main":{"volume":%1,"status_updated":true},)"
                                                        R"("netusb":{"play_info_updated":true}})")
                                             .arg(volume)
                                             .toUtf8()));
    ASSERT_TRUE(waitUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published.front(), 100); // the last one's value, published once
    QTest::qWait(300); // anything still to come would have come by now
    EXPECT_EQ(published.size(), 2); // and once more by the refresh
    EXPECT_EQ(transport->log.count(QStringLiteral("main/getStatus")), 1);
    EXPECT_EQ(transport->log.count(QStringLiteral("netusb/getPlayInfo")), 1);
    store.cancelTasks();
}

TEST_F(ReceiverStoreEvents, AFloodOfDifferingDatagramsIsAppliedAtAPaceAndEndsWithTheLastOne)
{
    // A different volume in every datagram, each read in a turn of the event loop of its own:
    // nothing to fold within a turn. The views hear of them a few times, not once per datagram,
    // and the last one is shown in the end.
    ReceiverStore &store = connected();
    ASSERT_TRUE(waitUntil([&] { return store.eventPort().has_value(); }));
    QList<std::optional<qint64>> published;
    QObject::connect(&store, &ReceiverStore::statusChanged, &store,
                     [&] { published << store.status().at(Zone::main).volume; });

    EventSender receiver;
    constexpr int kDatagrams = 200;
    QElapsedTimer flood;
    flood.start();
    for (int volume = 1; volume <= kDatagrams; ++volume) {
        ASSERT_TRUE(receiver.send(store, QStringLiteral(R"({"main":{"volume":%1}})").arg(volume).toUtf8()));
        QTest::qWait(1);
    }
    const qint64 floodMs = flood.elapsed();
    ASSERT_TRUE(waitUntil([&] { return published.contains(kDatagrams); }));
    QTest::qWait(300); // anything still to come would have come by now

    // At most one apply per spacing, plus the status refreshes they make due (at most one per
    // refresh spacing, and one last after the flood).
    const qint64 bound = 2 * (floodMs / kEventApplySpacing.count() + 2);
    EXPECT_LE(published.size(), bound) << "over " << floodMs << " ms";
    store.cancelTasks();
}

TEST_F(ReceiverStoreEvents, AFailedLookupOfTheReceiversNameIsTriedAgain)
{
    QStringList lookups;
    rig.storeOptions.hostLookup = [&lookups](const QString &host, QObject *, std::function<void(QList<QHostAddress>)> answer) {
        lookups << host;
        // The name service is down for the first lookup (say, just after a resume).
        answer(lookups.size() == 1 ? QList<QHostAddress>() : QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    };
    rig.storeOptions.transport = transport;
    rig.settings.settings.setHost(QStringLiteral("receiver.example:8080"));
    ReceiverStore &store = rig.make();
    await(store.start());
    ASSERT_TRUE(waitUntil([&] { return store.eventPort().has_value(); }));

    EventSender receiver;
    ASSERT_TRUE(receiver.send(store, R"({"main":{"mute":true}})"));
    ASSERT_TRUE(waitUntil([&] { return lookups.size() == 1; }));
    QTest::qWait(50);
    EXPECT_FALSE(store.lastEventAt().has_value()); // dropped: no address known yet

    ASSERT_TRUE(waitUntil([&] {
        receiver.send(store, R"({"main":{"mute":true}})");
        return store.lastEventAt().has_value();
    }));
    EXPECT_EQ(store.status().at(Zone::main).mute, true);
    EXPECT_EQ(lookups, QStringList(2, QStringLiteral("receiver.example")));
    store.cancelTasks();
}

TEST(ReceiverStoreMockEvents, EventsFromThisComputerReachTheFixtureStore)
{
    StoreRig rig;
    rig.launch.mock = true;
    ReceiverStore &store = rig.make();
    await(store.start());
    ASSERT_TRUE(waitUntil([&] { return store.eventPort().has_value(); }));
    ASSERT_NE(store.status().at(Zone::main).mute, true);

    EventSender script;
    ASSERT_TRUE(script.send(store, R"({"main":{"mute":true}})"));
    ASSERT_TRUE(waitUntil([&] { return store.lastEventAt().has_value(); }));
    EXPECT_EQ(store.status().at(Zone::main).mute, true);
    store.cancelTasks();
}
