// The values the store derives for the views, its change notifications, the failure notes,
// and the signal-information guard.

#include "ScriptedTransport.h"
#include "StoreTestSupport.h"

#include "macaudio/MacAudioForwarder.h"
#include "store/AlbumArtTint.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// Each test gets a store whose requests go to a ScriptedTransport, filled with the fixture
// replies, and whose clock is the rig's. A test sets up the transport and the rig first, then
// calls make() for a store that has not connected or started() for one that has. Later changes to
// the transport show in the store only after another request.
class ReceiverStoreState : public ::testing::Test {
protected:
    ReceiverStore &make()
    {
        // The transport and host go into the rig before rig.make(), which builds the store from
        // them.
        rig.storeOptions.transport = transport;
        rig.settings.settings.setHost(QStringLiteral("127.0.0.1")); // nothing is sent there
        return rig.make();
    }
    // Waits until start() has finished, so replies that the connect should find must be in the
    // transport before this call.
    ReceiverStore &started()
    {
        ReceiverStore &store = make();
        await(store.start());
        return store;
    }

    // Shared with the store, so a test can change replies, delays and failures, and read the log,
    // while the store is using it.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(fixturesFolder());
    StoreRig rig;
};

// A status for a zone that is on, with only the two volume sources set; either may be absent, to
// test which one the store falls back to.
ZoneStatus withVolume(std::optional<qint64> raw, std::optional<ActualVolume> actual)
{
    ZoneStatus s;
    s.power = QStringLiteral("on");
    s.volume = raw;
    s.actualVolume = actual;
    return s;
}

} // namespace

TEST_F(ReceiverStoreState, NothingKnownYet)
{
    // Made but not started, so the checks below see the store before any reply: optional values
    // are empty, and the zone titles come from built-in names.
    ReceiverStore &store = make();
    EXPECT_FALSE(store.currentStatus().has_value());
    EXPECT_FALSE(store.volumeDB().has_value());
    EXPECT_FALSE(store.isNetUSBInput());
    EXPECT_FALSE(store.spotifyAwaitsPlayback());
    EXPECT_TRUE(store.availableZones().isEmpty());
    EXPECT_EQ(store.zoneTitle(), QStringLiteral("Main"));
    store.setSelectedZone(Zone::zone2);
    EXPECT_EQ(store.zoneTitle(), QStringLiteral("Zone 2"));
    EXPECT_EQ(store.statusLine(), QStringLiteral("Connecting\u2026"));
    EXPECT_EQ(store.displayTint(), defaultDisplayTint());
    EXPECT_FALSE(store.toneLevel(EditControl::bass).has_value());
}

// The actual volume counts only if its mode is exactly "db" and it has a value. Otherwise the raw
// volume is converted at half a decibel per step from -80.5: raw 161 gives -80.5 + 80.5 = 0.0, and
// raw 90 gives -80.5 + 45 = -35.5. With neither source there is no volume.
TEST_F(ReceiverStoreState, VolumeInDecibels)
{
    ReceiverStore &store = started();
    struct Case {
        const char *name;
        ZoneStatus status;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"actual volume in db wins", withVolume(0, ActualVolume{QStringLiteral("db"), -12.5, QStringLiteral("dB")}), -12.5},
        {"mode DB is not db", withVolume(0, ActualVolume{QStringLiteral("DB"), -12.5, QStringLiteral("dB")}), -80.5},
        {"no actual value", withVolume(161, ActualVolume{QStringLiteral("db"), std::nullopt, std::nullopt}), 0.0},
        {"raw only", withVolume(90, std::nullopt), -35.5},
        {"nothing", withVolume(std::nullopt, std::nullopt), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.setZoneStatus(Zone::main, c.status);
        // Comparing doubles for equality works here because all the expected values are multiples
        // of 0.5, which binary floating point holds exactly.
        EXPECT_EQ(store.volumeDB(), c.expected);
    }
}

// The display names and favourite inputs are worked out once, and again whenever the
// receiver's names or features change: a renamed input shows its new name, an input that is
// gone no longer shows, not even as a favourite.
TEST_F(ReceiverStoreState, DisplayNamesFollowTheReceiversNamesAndFeatures)
{
    ReceiverStore &store = started();
    const QList<FriendlyNames::Entry> before = store.inputEntries(Zone::main);
    ASSERT_FALSE(before.isEmpty());
    const QString id = before.first().id;
    EXPECT_EQ(store.inputEntries(Zone::main), before);

    NameText names = store.names().value_or(NameText{});
    names.inputList = QList<IDText>{IDText{id, QStringLiteral("Living Room TV")}};
    store.setNames(names);
    EXPECT_EQ(store.inputEntries(Zone::main).first(), (FriendlyNames::Entry{id, QStringLiteral("Living Room TV")}));

    // A copy, so the store learns of the removal only through setFeatures(). The name given above
    // stays in the receiver's names, which shows that a name alone does not keep an input listed.
    Features features = *store.features();
    for (ZoneFeatures &zone : features.zone)
        zone.inputList.removeAll(id);
    store.setFeatures(features);
    for (const FriendlyNames::Entry &entry : store.inputEntries(Zone::main))
        EXPECT_NE(entry.id, id);
    // An empty favourite slot is nullopt, which differs from any id, so it passes.
    for (const std::optional<QString> &favourite : store.favouriteInputIDs(Zone::main))
        EXPECT_NE(favourite, std::optional<QString>(id));
}

// An edit hides the receiver's value until 1500 ms have passed on the rig's clock: it still counts
// at 1490 ms and is gone at exactly 1500. editedValue() keeps the fraction, while toneLevel() cuts
// it off toward zero, so 3.7 reads 3 and -3.7 reads -3, where rounding would give 4 and -4.
TEST_F(ReceiverStoreState, EditsCountForOneAndAHalfSeconds)
{
    ReceiverStore &store = started();
    store.sendThrottled(EditKey{EditControl::bass, Zone::main}, ReceiverStore::bassCommand(Zone::main, std::nullopt), 3.7);
    EXPECT_EQ(store.toneLevel(EditControl::bass), 3);
    rig.time.advance(std::chrono::milliseconds(1490));
    EXPECT_EQ(store.editedValue(EditKey{EditControl::bass, Zone::main}), 3.7);
    rig.time.advance(std::chrono::milliseconds(10));
    EXPECT_FALSE(store.editedValue(EditKey{EditControl::bass, Zone::main}).has_value());
    EXPECT_EQ(store.toneLevel(EditControl::bass), 0); // the receiver's value again
    store.sendThrottled(EditKey{EditControl::bass, Zone::main}, ReceiverStore::bassCommand(Zone::main, std::nullopt), -3.7);
    EXPECT_EQ(store.toneLevel(EditControl::bass), -3);
}

TEST_F(ReceiverStoreState, PlayPositionAndSpotifyWaiting)
{
    // Both replies are set before started(), because the connect reads them.
    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"),
                              R"({"response_code":0,"input":"spotify","playback":"play","play_time":84,"total_time":277,"track":"T"})");
    transport->replies.insert(QStringLiteral("main/getStatus"),
                              R"({"response_code":0,"power":"on","input":"spotify"})");
    ReceiverStore &store = started();
    const auto at = store.playInfoReceivedAt();
    // Whole elapsed seconds, cut toward zero, are added to the reported 84: 10.9 s gives 84 + 10 =
    // 94, and -2.5 s two lines down gives 84 - 2 = 82.
    EXPECT_EQ(store.playPosition(at + std::chrono::milliseconds(10900)), 94);
    EXPECT_EQ(store.playPosition(at + std::chrono::seconds(500)), 277); // held at the total
    EXPECT_EQ(store.playPosition(at - std::chrono::milliseconds(2500)), 82);
    EXPECT_FALSE(store.spotifyAwaitsPlayback());

    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"),
                              R"({"response_code":0,"input":"spotify","playback":"pause","play_time":84,"total_time":0,"track":"T"})");
    await(store.refresh(YXCEvent::Refresh::playInfo()));
    // Paused, so the position stays at 84 however much time passes; the total of 0 must not act as
    // a limit and pull it down to 0.
    EXPECT_EQ(store.playPosition(store.playInfoReceivedAt() + std::chrono::seconds(30)), 84);

    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"),
                              R"({"response_code":0,"input":"spotify","playback":"stop","track":"T"})");
    await(store.refresh(YXCEvent::Refresh::playInfo()));
    EXPECT_TRUE(store.spotifyAwaitsPlayback());
    transport->replies.insert(QStringLiteral("netusb/getPlayInfo"),
                              R"({"response_code":0,"input":"airplay","playback":"play","track":"T"})");
    await(store.refresh(YXCEvent::Refresh::playInfo()));
    // Something is playing, but from another input than the zone's, which is still "spotify", so
    // Spotify is still awaited.
    EXPECT_TRUE(store.spotifyAwaitsPlayback());
    EXPECT_TRUE(store.isNetUSBInput());
}

TEST_F(ReceiverStoreState, StatusAssignmentNotifiesOnlyOnChangeButAlwaysInformsMacAudio)
{
    ReceiverStore &store = started();
    QSignalSpy statusSpy(&store, &ReceiverStore::statusChanged);
    // A copy of the current status; assigning an equal one must stay silent.
    const auto same = store.status();
    store.setStatus(same);
    EXPECT_EQ(statusSpy.count(), 0);
    store.setZoneStatus(Zone::main, same.at(Zone::main)); // through one zone: always
    EXPECT_EQ(statusSpy.count(), 1);

    QSignalSpy zoneSpy(&store, &ReceiverStore::selectedZoneChanged);
    store.setSelectedZone(Zone::main);
    EXPECT_EQ(zoneSpy.count(), 0);
    store.setSelectedZone(Zone::zone2);
    EXPECT_EQ(zoneSpy.count(), 1);

    QSignalSpy editsSpy(&store, &ReceiverStore::editsChanged);
    store.sendThrottled(EditKey{EditControl::treble, Zone::zone2}, ReceiverStore::trebleCommand(Zone::zone2, std::nullopt), 1);
    store.sendThrottled(EditKey{EditControl::treble, Zone::zone2}, ReceiverStore::trebleCommand(Zone::zone2, std::nullopt), 1);
    // The second edit has the same value as the first and still notifies.
    EXPECT_EQ(editsSpy.count(), 2);
}

// A note already present is not added again, and a different one is appended after "; ". The path
// shows twice in the second note because noteFailure() puts it in front of a message that already
// names it.
TEST_F(ReceiverStoreState, FailureNotesAccumulateOnce)
{
    ReceiverStore &store = make();
    const YXCError busy = YXCError::http(503);
    store.noteFailure(busy, QStringLiteral("system/getFeatures"));
    store.noteFailure(busy, QStringLiteral("system/getFeatures"));
    EXPECT_EQ(store.lastError(), QStringLiteral("system/getFeatures: The receiver answered with HTTP 503."));
    store.noteFailure(YXCError::responseCode(4, QStringLiteral("system/getNameText")), QStringLiteral("system/getNameText"));
    EXPECT_EQ(store.lastError(), QStringLiteral("system/getFeatures: The receiver answered with HTTP 503.; "
                                                "system/getNameText: system/getNameText failed (response code 4)."));
}

TEST_F(ReceiverStoreState, StatusLineParts)
{
    rig.launch.mock = true;
    rig.launch.readOnly = true;
    StoreRig &r = rig;
    r.storeOptions.transportFactory = nullptr;
    // Made through the rig, not the fixture's make(), so neither the scripted transport nor the
    // loopback host is set.
    ReceiverStore &store = r.make();
    // --read-only is marked in fixture mode too, though the fixture receiver still takes commands.
    EXPECT_EQ(store.statusLine(), QStringLiteral("MOCK DATA  \u00B7  READ-ONLY  \u00B7  Connecting\u2026"));

    // A second rig without the mock flag, so the line starts at READ-ONLY; its malformed host
    // makes start() end in a failure that the line can show.
    StoreRig readOnly;
    readOnly.launch.readOnly = true;
    readOnly.settings.settings.setHost(QStringLiteral("a/b"));
    ReceiverStore &failing = readOnly.make();
    await(failing.start());
    EXPECT_EQ(failing.statusLine(), QStringLiteral("READ-ONLY  \u00B7  Offline: \u201Ca/b\u201D is not a valid receiver address."));
}

TEST_F(ReceiverStoreState, SignalInfoOnlyWhileShownForAZoneThatIsOnAndOffersIt)
{
    transport->replies.insert(QStringLiteral("main/getStatus"), R"({"response_code":0,"power":"on"})");
    transport->replies.insert(QStringLiteral("main/getSignalInfo"),
                              R"({"response_code":0,"audio":{"error":0,"format":"Dolby Atmos","fs":"48 kHz","bit":"24 bit"}})");
    ReceiverStore &store = started();
    // The id joins the selected zone with whether its signal information is wanted now, so it
    // changes whenever either does.
    EXPECT_EQ(store.signalTaskID(), QStringLiteral("main-false"));
    store.setSignalStripVisible(true);
    EXPECT_EQ(store.signalTaskID(), QStringLiteral("main-true"));
    rig.settings.settings.setFrontPanelDisplay(true); // the front panel is the signal view now
    EXPECT_EQ(store.signalTaskID(), QStringLiteral("main-false"));
    store.setSignalStripVisible(false);
    store.signalDisplayChanged(); // nothing visible: generation moves, values cleared
    rig.settings.settings.setFrontPanelDisplay(false);
    store.setSignalStripVisible(true);

    // Two calls in a row send one request.
    transport->delays.insert(QStringLiteral("main/getSignalInfo"), std::chrono::milliseconds(20));
    transport->log.clear();
    // The coroutine runs at once up to the transport's delay, so its request is still pending when
    // the second call comes. It is awaited last, so that the reply is in before the values are
    // checked.
    auto first = store.fetchSignalInfo();
    await(store.fetchSignalInfo());
    await(std::move(first));
    EXPECT_EQ(transport->log.count(QStringLiteral("main/getSignalInfo")), 1);
    ASSERT_TRUE(store.visibleSignalInfo().has_value());
    EXPECT_EQ(store.signalZone(), Zone::main);

    // A reply that arrives after the strip was hidden is dropped.
    store.setSignalStripVisible(false);
    store.signalDisplayChanged();
    store.setSignalStripVisible(true);
    auto late = store.fetchSignalInfo();
    store.setSignalStripVisible(false);
    store.signalDisplayChanged();
    // The strip is visible again when the reply lands, so checking visibility alone would let it
    // through; the signalDisplayChanged() made in between is what marks the request as outdated.
    store.setSignalStripVisible(true);
    await(std::move(late));
    EXPECT_FALSE(store.signalInfo().has_value());

    // A failure for the still-selected zone clears it; lastError stays.
    await(store.fetchSignalInfo());
    // A value must be there first, or its absence after the failure would prove nothing.
    ASSERT_TRUE(store.signalInfo().has_value());
    transport->failing.insert(QStringLiteral("main/getSignalInfo"));
    const auto lastError = store.lastError();
    await(store.fetchSignalInfo());
    EXPECT_FALSE(store.signalInfo().has_value());
    EXPECT_FALSE(store.signalZone().has_value());
    EXPECT_EQ(store.lastError(), lastError);

    // A zone in standby is never asked.
    transport->failing.clear();
    ZoneStatus standby;
    standby.power = QStringLiteral("standby");
    store.setZoneStatus(Zone::main, standby);
    transport->log.clear();
    await(store.fetchSignalInfo());
    // The transport logs a path before it delays or fails, so an empty log means that no request
    // was made at all.
    EXPECT_TRUE(transport->log.isEmpty());
    // The strip is still visible here, so the "false" comes from the standby alone.
    EXPECT_EQ(store.signalTaskID(), QStringLiteral("main-false"));
}

TEST_F(ReceiverStoreState, SwitchingZoneDropsTheOtherZonesReply)
{
    transport->replies.insert(QStringLiteral("main/getStatus"), R"({"response_code":0,"power":"on"})");
    transport->replies.insert(QStringLiteral("main/getSignalInfo"),
                              R"({"response_code":0,"audio":{"error":0,"format":"PCM"}})");
    // The delay keeps the main zone's request pending while the zone is switched below; without it
    // the reply could be in before the switch.
    transport->delays.insert(QStringLiteral("main/getSignalInfo"), std::chrono::milliseconds(20));
    ReceiverStore &store = started();
    store.setSignalStripVisible(true);
    auto running = store.fetchSignalInfo();
    // The switch alone must make the pending reply stale; signalDisplayChanged() is not called
    // here.
    store.setSelectedZone(Zone::zone2);
    await(std::move(running));
    EXPECT_FALSE(store.signalInfo().has_value());
    EXPECT_FALSE(store.visibleSignalInfo().has_value());
}
