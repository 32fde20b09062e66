// User commands: the exact requests that reach a fake receiver on loopback, optimistic edits
// and their expiry, throttling, the mute guard, read-only mode, and the volume cap as a
// property over random sequences of edits, sends, events and reconnects.

#include "StoreTestSupport.h"

#include "receiver/VolumeScale.h"
#include "store/StoreInputSelection.h"

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tw;
using namespace tw::test;

namespace {

// Takes a function away from the fake's main zone, so that the store sees a receiver without it.
// Qt's JSON classes are values: each level read here is a copy, and the change has to be written
// back from the function list up to the whole reply. It expects main to be the first zone. A store
// that is already connected needs to connect again to see the change.
void removeMainFunction(FakeReceiver &fake, const QString &function)
{
    QJsonObject features = fake.state(QStringLiteral("system_getFeatures"));
    QJsonArray zones = features.value(QStringLiteral("zone")).toArray();
    QJsonObject main = zones[0].toObject();
    QJsonArray funcs = main.value(QStringLiteral("func_list")).toArray();
    // Walking from the end keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = funcs.size() - 1; i >= 0; --i)
        if (funcs[i].toString() == function)
            funcs.removeAt(i);
    main.insert(QStringLiteral("func_list"), funcs);
    zones[0] = main;
    features.insert(QStringLiteral("zone"), zones);
    fake.setState(QStringLiteral("system_getFeatures"), features);
}

// The counterpart of removeMainFunction, with the same copying and writing back. It doesn't look
// whether the function is listed already, so calling it twice would list it twice.
void addMainFunction(FakeReceiver &fake, const QString &function)
{
    QJsonObject features = fake.state(QStringLiteral("system_getFeatures"));
    QJsonArray zones = features.value(QStringLiteral("zone")).toArray();
    QJsonObject main = zones[0].toObject();
    QJsonArray funcs = main.value(QStringLiteral("func_list")).toArray();
    funcs.append(function);
    main.insert(QStringLiteral("func_list"), funcs);
    zones[0] = main;
    features.insert(QStringLiteral("zone"), zones);
    fake.setState(QStringLiteral("system_getFeatures"), features);
}

// Gives each test a fake receiver on loopback and a rig that makes the store and controls its
// clocks. Members are destroyed in reverse order, so the rig and its store go before the fake they
// talk to.
class ReceiverStoreCommands : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with a fake that
    // isn't listening.
    void SetUp() override { ASSERT_TRUE(fake.listen()); }

    // Makes the store, connects it to the fake and waits until that is done. Settings, launch
    // options and fake features that should hold from the start must be set before this call. The
    // requests made while connecting are cleared, so a later log holds just what the test itself
    // caused.
    ReceiverStore &connect()
    {
        rig.settings.settings.setHost(fake.host());
        ReceiverStore &store = rig.make();
        await(store.connect(rig.time.now()));
        fake.clearRequests();
        return store;
    }

    // The set requests that reached the fake, once `count` of them arrived.
    QStringList sets(int count = 1)
    {
        // The result of the wait is not checked: after two seconds without enough requests, the
        // shorter log is returned and the caller's comparison shows what is missing. Processing
        // events once more gives a surplus request a chance to appear in the log.
        waitUntil([&] { return commandLog(fake, false).size() >= count; }, std::chrono::seconds(2));
        QCoreApplication::processEvents();
        return commandLog(fake, false);
    }

    FakeReceiver fake{fixturesFolder()};
    StoreRig rig;
};

} // namespace

// The cases share one store and build on each other, which is why the checks after the loop can
// look at the sum of their effects. With the default maximum of -20 dB and a grid of 0.5 dB,
// -35.26 goes to -35.5, which is 0.24 away while -35.0 is 0.26 away, and -10.3 is held at -20.0.
TEST_F(ReceiverStoreCommands, EachCommandReachesTheReceiverExactly)
{
    ReceiverStore &store = connect();
    struct Case {
        const char *name;
        std::function<void(ReceiverStore &)> act;
        QString request;
    };
    const Case cases[] = {
        {"volume snapped to the grid", [](ReceiverStore &s) { s.setVolume(-35.26); },
         "main/setActualVolume?mode=db&value=-35.5"},
        {"volume held at the cap", [](ReceiverStore &s) { s.setVolume(-10.3); },
         "main/setActualVolume?mode=db&value=-20.0"},
        {"power on from standby", [](ReceiverStore &s) { s.togglePower(); }, "main/setPower?power=on"},
        {"mute", [](ReceiverStore &s) { s.toggleMute(); }, "main/setMute?enable=true"},
        {"input", [](ReceiverStore &s) { s.setInput(QStringLiteral("hdmi2")); }, "main/setInput?input=hdmi2"},
        {"sound program", [](ReceiverStore &s) { s.setSoundProgram(QStringLiteral("drama")); },
         "main/setSoundProgram?program=drama"},
        {"playback from stop", [](ReceiverStore &s) { s.togglePlayback(); }, "netusb/setPlayback?playback=play"},
        {"bass truncated",
         [](ReceiverStore &s) {
             s.sendThrottled(EditKey{EditControl::bass, Zone::main}, ReceiverStore::bassCommand(Zone::main, s.toneControlMode()), 3.7);
         },
         "main/setToneControl?mode=manual&bass=3"},
        {"treble truncated toward zero",
         [](ReceiverStore &s) {
             s.sendThrottled(EditKey{EditControl::treble, Zone::main}, ReceiverStore::trebleCommand(Zone::main, s.toneControlMode()), -3.7);
         },
         "main/setToneControl?mode=manual&treble=-3"},
        {"subwoofer",
         [](ReceiverStore &s) {
             s.sendThrottled(EditKey{EditControl::subwoofer, Zone::main}, ReceiverStore::subwooferCommand(Zone::main), 2.9);
         },
         "main/setSubwooferVolume?volume=2"},
        {"extra bass through send", [](ReceiverStore &s) { s.send(YXCCommand::setExtraBass(Zone::main, true)); },
         "main/setExtraBass?enable=true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearRequests();
        // Moves past the throttle interval, so that a second edit of the same control, such as the
        // second volume case, goes out at once and doesn't wait behind the first.
        rig.time.advanceThrottle(1.0);
        c.act(store);
        EXPECT_EQ(sets(), QStringList{c.request});
    }
    // The optimistic picture moved at once.
    EXPECT_EQ(store.currentStatus()->power, QStringLiteral("on"));
    EXPECT_EQ(store.currentStatus()->mute, true);
    EXPECT_EQ(store.currentStatus()->input, QStringLiteral("hdmi2"));
    EXPECT_EQ(store.currentStatus()->soundProgram, QStringLiteral("drama"));
    EXPECT_EQ(store.playInfo()->playback, QStringLiteral("play"));
    // The optimistic level is the truncated number that was sent, not the 3.7 that was asked for,
    // so the control shows what the receiver was told.
    EXPECT_EQ(store.toneLevel(EditControl::bass), 3);
    EXPECT_EQ(store.toneLevel(EditControl::treble), -3);
    EXPECT_EQ(store.lastError(), std::nullopt);
}

// A zone without the actual_volume function can't take decibels, so the store converts to raw
// steps: (80.5 - 35.25) / 0.5 = 90.5.
TEST_F(ReceiverStoreCommands, RawVolumeWithoutActualVolumeFunction)
{
    removeMainFunction(fake, QStringLiteral("actual_volume"));
    ReceiverStore &store = connect();
    store.setVolume(-35.25); // 90.5 steps round away from zero to 91
    EXPECT_EQ(sets(), QStringList{"main/setVolume?volume=91"});
    // Raw 91 is -80.5 + 45.5 = -35.0 dB. The edit shows the value of the step that was sent, not
    // the -35.25 that was asked for.
    EXPECT_EQ(store.volumeDB(), -35.0);

    // Raw steps sent by a view are held under the cap too (121 is -20.0 dB on this scale).
    fake.clearRequests();
    store.send(YXCCommand::setVolume(Zone::main, 150));
    EXPECT_EQ(sets(), QStringList{"main/setVolume?volume=121"});
}

TEST_F(ReceiverStoreCommands, CapBelowTheScaleGivesItsMinimum)
{
    // The maximum of -100 dB lies below the scale, which starts at -80.5. No value satisfies both,
    // so the lowest the receiver can take is sent.
    rig.settings.settings.setMaxVolumeDB(-100);
    ReceiverStore &store = connect();
    store.setVolume(-10);
    EXPECT_EQ(sets(), QStringList{"main/setActualVolume?mode=db&value=-80.5"});
}

// The first edit goes out at once. The next two fall within the throttle interval, where the
// pending value is replaced: -39 is never sent, and -38 goes out when the trailing send fires. The
// shown volume follows the latest edit the whole time.
TEST_F(ReceiverStoreCommands, RapidVolumeSendsFirstAndLastAndTheEditShowsForItsLifetime)
{
    ReceiverStore &store = connect();
    store.setVolume(-40);
    rig.time.advanceThrottle(0.03);
    store.setVolume(-39);
    rig.time.advanceThrottle(0.03);
    store.setVolume(-38);
    EXPECT_EQ(sets(), QStringList{"main/setActualVolume?mode=db&value=-40.0"});
    EXPECT_EQ(store.volumeDB(), -38.0);
    rig.time.fireTrailing(0.09);
    EXPECT_EQ(sets(2), (QStringList{"main/setActualVolume?mode=db&value=-40.0",
                                    "main/setActualVolume?mode=db&value=-38.0"}));

    // The receiver reports something else: the edit wins for 1.5 s, then the receiver's value.
    QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
    status.insert(QStringLiteral("actual_volume"),
                  QJsonObject{{"mode", "db"}, {"value", -45.0}, {"unit", "dB"}});
    fake.setState(QStringLiteral("main_getStatus"), status);
    // The refresh brings -45 into the store's status while the edit is still alive, so the check
    // below tells which of the two is shown.
    await(store.refresh(YXCEvent::Refresh::status(Zone::main)));
    // The two steps add up to exactly 1500 ms: at 1490 ms the edit still hides the receiver's
    // value, and at 1500 ms it no longer does.
    rig.time.advance(std::chrono::milliseconds(1490));
    EXPECT_EQ(store.volumeDB(), -38.0);
    rig.time.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(store.volumeDB(), -45.0);
    // Letting an edit expire must not send anything: the log still holds just the first and the
    // last volume.
    EXPECT_EQ(commandLog(fake, false).size(), 2);
}

TEST_F(ReceiverStoreCommands, MuteTwiceWhileInFlightSendsOnce)
{
    ReceiverStore &store = connect();
    // The delayed answer keeps the first change in flight while the second press arrives.
    fake.setDelay(std::chrono::milliseconds(50));
    store.toggleMute();
    store.toggleMute();
    EXPECT_EQ(sets(), QStringList{"main/setMute?enable=true"});
    ASSERT_TRUE(waitUntil([&] { return !store.isMuteChanging(); }));
    // Counted again after the change has returned, because a second press that was queued and not
    // dropped would go out only now.
    EXPECT_EQ(commandLog(fake, false).size(), 1);
    EXPECT_EQ(store.currentStatus()->mute, true);

    // Once it returned, the next press goes out again.
    fake.setDelay(std::chrono::milliseconds(0));
    store.toggleMute();
    EXPECT_EQ(sets(2).last(), QStringLiteral("main/setMute?enable=false"));
}

TEST_F(ReceiverStoreCommands, MuteFailureRevertsAndUnknownMuteIsReadFirst)
{
    ReceiverStore &store = connect();
    // The optimistic mute has to be taken back when the request fails, so the status returns to
    // false.
    fake.failWithHttpStatus(500);
    store.toggleMute();
    ASSERT_TRUE(waitUntil([&] { return store.lastError().has_value(); }));
    EXPECT_EQ(store.lastError(), QStringLiteral("The receiver answered with HTTP 500."));
    EXPECT_EQ(store.currentStatus()->mute, false);
    fake.failWithHttpStatus(0);

    QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
    // A status without mute leaves the store not knowing which way to toggle. It must ask the
    // receiver before it sends anything, and as that answer lacks the value too, the press ends in
    // an error.
    status.remove(QStringLiteral("mute"));
    fake.setState(QStringLiteral("main_getStatus"), status);
    await(store.refresh(YXCEvent::Refresh::status(Zone::main)));
    fake.clearRequests();
    store.toggleMute();
    ASSERT_TRUE(waitUntil([&] {
        return store.lastError() == QStringLiteral("Couldn\u2019t read main/getStatus: missing 'mute'");
    }));
    // The full log, reads included, shows a single status request and no setMute: the store
    // doesn't guess a value.
    EXPECT_EQ(commandLog(fake), QStringList{"main/getStatus"});
}

// A mute change that fails after the store has moved to another receiver leaves that
// receiver's status alone: the old receiver's value is not written into it.
TEST_F(ReceiverStoreCommands, FailedMuteAfterAReconnectKeepsTheNewReceiversStatus)
{
    ReceiverStore &store = connect();
    ASSERT_EQ(store.currentStatus()->mute, false);
    // The delay holds the failing answer back long enough for the store to connect to the other
    // receiver first.
    fake.setDelay(std::chrono::milliseconds(400));
    fake.failWithHttpStatus(500);
    store.toggleMute();
    EXPECT_EQ(store.currentStatus()->mute, true);

    FakeReceiver other(fixturesFolder());
    QJsonObject status = other.state(QStringLiteral("main_getStatus"));
    // The other receiver is muted while the old value to go back to is false. Only with different
    // values can a wrong revert be seen.
    status.insert(QStringLiteral("mute"), true);
    other.setState(QStringLiteral("main_getStatus"), status);
    ASSERT_TRUE(other.listen());
    store.useManualAddress(other.host());
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected(); }));
    // The late error is still reported although its receiver has been left, and it also marks the
    // moment after which a revert would have happened.
    ASSERT_TRUE(waitUntil([&] { return store.lastError() == QStringLiteral("The receiver answered with HTTP 500."); }));
    EXPECT_EQ(store.currentStatus()->mute, true);
    // The other receiver is a local object and is destroyed before the fixture's store, so the
    // store's work has to be stopped here.
    store.cancelTasks();
}

// The forwarder reaches the store only through this action: it switches the selected zone to
// the AirPlay input while the store exists, and does nothing once the store is gone.
TEST_F(ReceiverStoreCommands, AirPlayInputSelectionHoldsTheStoreWeakly)
{
    ReceiverStore &store = connect();
    const AirPlayInputSelection select = airPlayInputSelection(store);
    select();
    EXPECT_EQ(store.currentStatus()->input, QStringLiteral("airplay"));
    EXPECT_EQ(sets(), QStringList{"main/setInput?input=airplay"});

    // Stops the store's tasks and lets the event loop run before the store is destroyed, so that
    // none of them resumes on an object that is gone.
    store.cancelTasks();
    QTest::qWait(50);
    rig.store.reset();
    // The action is called once more without a store. It must neither crash nor send, so the log
    // keeps its single request.
    select();
    QTest::qWait(20);
    EXPECT_EQ(commandLog(fake, false), QStringList{"main/setInput?input=airplay"});
}

// Unlike mute, a failed power change isn't taken back: the new value is shown before the answer
// and still after the error.
TEST_F(ReceiverStoreCommands, PowerFailureKeepsTheOptimisticValue)
{
    ReceiverStore &store = connect();
    fake.failWithHttpStatus(503);
    store.togglePower();
    EXPECT_EQ(store.currentStatus()->power, QStringLiteral("on"));
    ASSERT_TRUE(waitUntil([&] { return store.lastError().has_value(); }));
    EXPECT_EQ(store.currentStatus()->power, QStringLiteral("on"));
}

TEST_F(ReceiverStoreCommands, SurroundAIOnlyWhereListedAndRevertedOnFailure)
{
    ReceiverStore &store = connect();
    store.setSurroundAI(true); // not in the zone's functions
    QTest::qWait(20);
    EXPECT_TRUE(commandLog(fake, false).isEmpty());

    addMainFunction(fake, QStringLiteral("surround_ai"));
    // The store learns a zone's functions when it connects, so the added function counts only
    // after this second connect.
    await(store.connect(rig.time.now()));
    fake.clearRequests();
    store.setSurroundAI(true);
    EXPECT_EQ(store.currentStatus()->surroundAi, true);
    EXPECT_EQ(sets(), QStringList{"main/setSurroundAI?enable=true"});

    fake.failWithHttpStatus(500);
    // Ignored while the first change is still in flight; taken once it has returned.
    ASSERT_TRUE(waitUntil([&] {
        // Calls the setter again on each round until it is taken. The optimistic false shows at
        // once when that happens, so the loop ends before the failing answer can restore the old
        // value.
        store.setSurroundAI(false);
        return store.currentStatus()->surroundAi == false;
    }));
    ASSERT_TRUE(waitUntil([&] { return store.lastError().has_value(); }));
    EXPECT_EQ(store.currentStatus()->surroundAi, true); // back to what it was
}

TEST_F(ReceiverStoreCommands, ReadOnlyRefusesEveryCommandWithItsSentence)
{
    // Has to be set before connect(), which makes the store from the rig.
    rig.launch.readOnly = true;
    ReceiverStore &store = connect();
    struct Case {
        std::function<void(ReceiverStore &)> act;
        QString sentence;
    };
    const Case cases[] = {
        {[](ReceiverStore &s) { s.togglePower(); }, "Read-only mode blocked main/setPower."},
        {[](ReceiverStore &s) { s.setVolume(-30); }, "Read-only mode blocked main/setActualVolume."},
        {[](ReceiverStore &s) { s.toggleMute(); }, "Read-only mode blocked main/setMute."},
        {[](ReceiverStore &s) { s.setInput(QStringLiteral("tuner")); }, "Read-only mode blocked main/setInput."},
        {[](ReceiverStore &s) { s.setSoundProgram(QStringLiteral("drama")); }, "Read-only mode blocked main/setSoundProgram."},
        {[](ReceiverStore &s) { s.togglePlayback(); }, "Read-only mode blocked netusb/setPlayback."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        // Clears the sentence of the case before, so the wait can only be met by the refusal of
        // this command.
        store.setLastError(std::nullopt);
        // Without this a volume edit could be held back by the throttle, and its refusal would
        // come later than the case expects.
        rig.time.advanceThrottle(1.0);
        c.act(store);
        EXPECT_TRUE(waitUntil([&] { return store.lastError() == c.sentence; }));
    }
    // The refusal happens before the network: not one set request has reached the fake, while
    // connecting and reading still worked.
    EXPECT_TRUE(commandLog(fake, false).isEmpty());
    EXPECT_TRUE(store.statusLine().startsWith(QStringLiteral("READ-ONLY  \u00B7  ")));
}

TEST_F(ReceiverStoreCommands, PendingValueIsNotSentToTheNextReceiver)
{
    ReceiverStore &store = connect();
    store.setVolume(-40);
    store.setVolume(-30); // pending behind the first
    EXPECT_EQ(sets(), QStringList{"main/setActualVolume?mode=db&value=-40.0"});

    FakeReceiver other(fixturesFolder());
    // The two receivers differ in how they take the volume, so a command built for the first would
    // be wrong in form for the second as well as unwanted.
    removeMainFunction(other, QStringLiteral("actual_volume"));
    ASSERT_TRUE(other.listen());
    store.useManualAddress(other.host());
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected(); }));
    // Fires the trailing send that would have carried -30. The pending value must have been
    // dropped with the old receiver, so neither log grows.
    rig.time.fireTrailing();
    QTest::qWait(30);
    EXPECT_TRUE(commandLog(other, false).isEmpty());
    EXPECT_EQ(commandLog(fake, false).size(), 1);

    // The next edit is built for the new receiver (raw steps, its own scale).
    rig.time.advanceThrottle(1.0);
    store.setVolume(-35.5);
    ASSERT_TRUE(waitUntil([&] { return !commandLog(other, false).isEmpty(); }));
    // The value is converted for the new receiver: (80.5 - 35.5) / 0.5 = 90 raw steps.
    EXPECT_EQ(commandLog(other, false), QStringList{"main/setVolume?volume=90"});
    store.cancelTasks();
}

// The wire value stands on a 0.5 dB grid, and rounding to the nearest step could lift a value over
// the maximum. So rounding goes down there: both -10, held at -20.2, and -20.1 are sent as -20.5.
TEST_F(ReceiverStoreCommands, DbCommandNeverRoundsAboveTheCapOnTheWire)
{
    rig.settings.settings.setMaxVolumeDB(-20.2);
    ReceiverStore &store = connect();
    // Without a known scale the cap is the plain maximum; -20.2 would go out as -20.0.
    store.send(YXCCommand::setActualVolume(Zone::zone2, -10));
    store.send(YXCCommand::setActualVolume(Zone::main, -20.1));
    const QStringList log = sets(2);
    // The two commands are independent requests, so the test looks for each one and doesn't rely
    // on the order in which they arrive.
    EXPECT_TRUE(log.contains(QStringLiteral("zone2/setActualVolume?mode=db&value=-20.5")));
    EXPECT_TRUE(log.contains(QStringLiteral("main/setActualVolume?mode=db&value=-20.5")));
}

// The promise: whatever the order of edits, throttled sends, direct sends, events and
// reconnects, no volume command that reaches a receiver is above the user's maximum (or,
// when the maximum lies below the zone's range, above the range's minimum).
TEST(ReceiverStoreVolumeCap, NoVolumeAboveTheCapOverRandomSequences)
{
    FakeReceiver a(fixturesFolder());
    FakeReceiver b(fixturesFolder());
    // Receiver b takes raw steps only, on another scale: -60..0 dB in 1 dB steps, raw 0..60.
    removeMainFunction(b, QStringLiteral("actual_volume"));
    {
        QJsonObject features = b.state(QStringLiteral("system_getFeatures"));
        QJsonArray zones = features.value(QStringLiteral("zone")).toArray();
        // Both zones get the new range, because the random steps below address either of them.
        for (qsizetype i = 0; i < zones.size(); ++i) {
            QJsonObject zone = zones[i].toObject();
            zone.insert(QStringLiteral("range_step"),
                        QJsonArray{QJsonObject{{"id", "volume"}, {"min", 0}, {"max", 60}, {"step", 1}},
                                   QJsonObject{{"id", "actual_volume_db"}, {"min", -60}, {"max", 0}, {"step", 1}}});
            zones[i] = zone;
        }
        features.insert(QStringLiteral("zone"), zones);
        b.setState(QStringLiteral("system_getFeatures"), features);
    }
    ASSERT_TRUE(a.listen());
    ASSERT_TRUE(b.listen());
    // These copies of the two scales are what the test judges the requests by, so they must match
    // the ranges that the fakes report.
    const auto scaleA = VolumeScale::make(-80.5, 16.5, 0.5, 0, 161);
    const auto scaleB = VolumeScale::make(-60, 0, 1, 0, 60);

    // The maxima are chosen for their edges: -20.2 and -35.75 lie between two steps, -70 is below
    // the range of b but within that of a, -90 is below both ranges, and 3.3 is above the top of
    // b.
    const double caps[] = {-20.0, -20.2, -35.75, -5.0, -70.0, -90.0, 3.3};
    // The fixed seed makes the same choices on each run, so a failure can be repeated from its run
    // number and maximum.
    QRandomGenerator random(20261216);
    // Fourteen runs over seven maxima give each maximum two different sequences.
    for (int run = 0; run < 14; ++run) {
        const double cap = caps[run % std::size(caps)];
        SCOPED_TRACE("run " + std::to_string(run) + " cap " + std::to_string(cap));
        a.clearRequests();
        b.clearRequests();
        // The rig is new for each run, while the two receivers stay, which is why their logs are
        // cleared above.
        StoreRig rig;
        rig.settings.settings.setMaxVolumeDB(cap);
        rig.settings.settings.setHost(a.host());
        ReceiverStore &store = rig.make();
        await(store.connect(rig.time.now()));
        bool onA = true;

        for (int step = 0; step < 40; ++step) {
            const Zone zone = random.bounded(2) ? Zone::main : Zone::zone2;
            // From -100 up to 30 dB, so the values reach past both ends of either scale.
            const double dB = random.bounded(130.0) - 100.0;
            switch (random.bounded(9)) {
            // Falls into the next case on purpose, which makes a plain volume edit twice as likely
            // as each other step.
            case 0:
            case 1: store.setVolume(dB); break;
            case 2: rig.time.fireTrailing(random.bounded(0.3)); break;
            case 3: rig.time.advanceThrottle(random.bounded(0.2)); break;
            // Raw values run up to 299, far beyond the highest step of either receiver (161 and
            // 60), so the limit has to work on raw commands too.
            case 4: store.send(YXCCommand::setVolume(zone, random.bounded(300))); break;
            case 5: store.send(YXCCommand::setActualVolume(zone, dB)); break;
            case 6:
                // Sends through the throttle as a view would, in decibels or raw steps by chance.
                // The scale follows the receiver that was last asked for, even if the store hasn't
                // finished connecting to it.
                store.sendThrottled(EditKey{EditControl::volume, zone},
                                    ReceiverStore::volumeCommand(random.bounded(2), zone, onA ? *scaleA : *scaleB), dB);
                break;
            case 7:
                // An event changes the volume the store believes in without a command. That value
                // may lie above the maximum, and it must not leak into a later request.
                store.handleEvent(QStringLiteral(R"({"main":{"volume":%1}})").arg(random.bounded(200)).toUtf8());
                break;
            case 8:
                // One in four of these steps changes the receiver and the others change the
                // selected zone, so most sequences keep a connection long enough to send on it.
                if (random.bounded(4) == 0) {
                    onA = !onA;
                    store.useManualAddress(onA ? a.host() : b.host());
                    // Sometimes the next steps run while the new receiver is still unknown.
                    if (random.bounded(2))
                        waitUntil([&] { return store.connection().isConnected() && !store.status().empty(); });
                } else {
                    store.setSelectedZone(zone);
                }
                break;
            }
            // Lets replies and waiting coroutines run between the steps, so they mix with the
            // edits in many orders.
            QCoreApplication::processEvents();
        }
        // Sends what is still pending, so the last edit of a run is checked as well.
        rig.time.fireTrailing(1.0);
        store.cancelTasks();
        // Wait until every command of this run has arrived (the counts stay put).
        for (qsizetype seen = -1; seen != a.requests().size() + b.requests().size();) {
            // The start value of -1 forces a first pass; the loop ends when two counts taken 40 ms
            // apart are equal.
            seen = a.requests().size() + b.requests().size();
            QTest::qWait(40);
        }

        for (FakeReceiver *fake : {&a, &b}) {
            const VolumeScale &scale = fake == &a ? *scaleA : *scaleB;
            // The maximum applies unless it lies below the range: with -70, receiver b may get -60
            // but nothing higher, and a may get -70. The small addition absorbs floating-point
            // error in the conversion.
            const double allowed = std::max(cap, scale.minDB()) + 1e-9;
            for (const RecordedRequest &r : fake->requests()) {
                const QString command = r.command();
                if (command.endsWith(QLatin1String("/setActualVolume"))) {
                    EXPECT_LE(r.queryValue(QStringLiteral("value")).toDouble(), allowed) << r.query.toStdString();
                } else if (command.endsWith(QLatin1String("/setVolume"))) {
                    // Raw steps mean different volumes on the two receivers, so each is converted
                    // with the scale of the receiver that got it: raw 60 is 0 dB on b but -50.5 dB
                    // on a.
                    EXPECT_LE(scale.dBForRaw(r.queryValue(QStringLiteral("volume")).toLongLong()), allowed)
                        << r.query.toStdString() << " on " << (fake == &a ? "a" : "b");
                }
            }
        }
    }
}

// Runs the same user commands against each captured receiver. As the captures differ in inputs,
// state and volume support, the expected requests are derived from what the receiver reports and
// not written out.
TEST(ReceiverStoreRealReceivers, EveryRealReceiverTakesCommandsAndShowsTheirResult)
{
    forEachRealReceiver([](RealReceiverRig &real, ReceiverStore &store) {
        StoreRig &rig = real.rig;
        await(store.connect(rig.time.now()));
        ASSERT_TRUE(store.currentStatus().has_value());
        // A copy, because the commands below change the store's status at once and the
        // expectations need the state before them.
        const ZoneStatus before = *store.currentStatus();
        ASSERT_TRUE(before.power && before.mute && before.input);
        const auto zoneFeatures = store.features()->zoneFeatures(Zone::main);
        ASSERT_TRUE(zoneFeatures.has_value());
        // Another input, one without network play information where there is one (not every
        // capture holds a play-info reply).
        QString otherInput;
        for (const QString &id : zoneFeatures->inputList) {
            const auto input = store.features()->inputFeature(id);
            const bool netUSB = input && input->playInfoType == QLatin1String("netusb");
            // Takes the first other input as a fallback and then lets each later one without
            // netusb information replace it. With the current input, a netusb one, hdmi1 and hdmi2
            // in the list, hdmi2 is chosen. An input that the features don't describe counts as
            // one without such information.
            if (id != *before.input && (otherInput.isEmpty() || !netUSB))
                otherInput = id;
        }
        ASSERT_FALSE(otherInput.isEmpty());
        const bool wasOn = *before.power == QLatin1String("on");
        const auto scale = store.volumeScale(Zone::main);
        real.fake.clearRequests();

        store.togglePower();
        store.toggleMute();
        store.setInput(otherInput);
        store.setVolume(-30.0); // without a dB scale the store offers no volume control
        QStringList expected{QStringLiteral("main/setPower?power=") + (wasOn ? "standby" : "on"),
                             QStringLiteral("main/setMute?enable=") + (*before.mute ? "false" : "true"),
                             QStringLiteral("main/setInput?input=") + otherInput};
        if (scale)
            expected << QStringLiteral("main/setActualVolume?mode=db&value=-30.0");
        ASSERT_TRUE(waitUntil([&] { return commandLog(real.fake, false).size() >= expected.size(); }));
        QStringList sent = commandLog(real.fake, false);
        // The commands go out without waiting for each other, so they may arrive in another order.
        // Sorting both lists compares what was sent and not when.
        sent.sort();
        expected.sort();
        EXPECT_EQ(sent, expected);

        // Once the edit has expired, the next poll shows the receiver's own state.
        rig.time.advance(std::chrono::milliseconds(2000));
        await(store.poll(rig.time.now()));
        EXPECT_EQ(store.connection(), ConnectionState::connected()) << store.connection().error.toStdString();
        EXPECT_EQ(store.currentStatus()->power, wasOn ? QStringLiteral("standby") : QStringLiteral("on"));
        EXPECT_EQ(store.currentStatus()->mute, !*before.mute);
        EXPECT_EQ(store.currentStatus()->input, otherInput);
        if (scale)
            EXPECT_EQ(store.volumeDB().value_or(999), -30.0);
        else
            EXPECT_FALSE(store.volumeDB().has_value());
        // Only the requests a receiver lacks (its name texts) may stand in the notes.
        EXPECT_FALSE(store.lastError().value_or(QString()).contains(QLatin1String("/set")))
            << store.lastError().value_or(QString()).toStdString();
    });
}
