// The store's connection life cycle against a fake receiver on loopback, through the real
// HTTP client and a real UDP listener.

#include "StoreTestSupport.h"

#include "macaudio/MacAudioForwarder.h"
#include "store/AlbumArtTint.h"
#include "receiver/YXCEventListener.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// Matched word for word by the "none answer" discovery case and the fixture discovery test, so a
// change to the store's text has to be made here too.
const QString kNoReceivers = QStringLiteral(
    "No receivers found. Check that your receiver is on the same network, let SSDP (UDP port 1900) "
    "through your firewall, or enter its IP address.");

// GoogleTest builds a new fixture object for each test, so settings, request log and fake clock
// start fresh. Several tests also make local rigs or receivers of their own when they need more
// than one store or address.
class ReceiverStoreConnection : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a
    // listening receiver.
    void SetUp() override { ASSERT_TRUE(fake.listen()); }

    // Saves the host before the store is made and started, so that start() goes to that address.
    // It doesn't check the outcome, because some callers expect the connect to fail; each caller
    // asserts the connection state it needs.
    ReceiverStore &startWithHost(const QString &host)
    {
        rig.settings.settings.setHost(host);
        ReceiverStore &store = rig.make();
        await(store.start());
        return store;
    }

    // Declared before the rig, so it is destroyed after it: the receiver is still there while the
    // rig is torn down.
    FakeReceiver fake{fixturesFolder()};
    StoreRig rig;
};

// Canned replies are keyed by the full request path, whereas commandLog() and the error texts use
// the short form "main/getStatus".
const QString kMainStatusPath = QStringLiteral("/YamahaExtendedControl/v1/main/getStatus");

// Lets the poller's next poll run and waits until it is done (the poller sleeps again).
void pollOnce(StoreRig &rig)
{
    // Two sleepers are the listener, waiting to renew its registration, and the poller. With both
    // asleep no poll is under way, so the released one is the poll the caller means to watch.
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    // The count of requested sleeps is taken before the release because waiting() alone may still
    // read 2 when the poller has not woken yet. With 2 sleeps requested so far, the poll is done
    // only when a third has been asked for and both tasks sleep again. A fatal assertion here ends
    // this helper, not the calling test.
    const size_t sleeps = rig.time.requested().size();
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return rig.time.requested().size() > sleeps && rig.time.waiting() == 2; }));
}

// Main's status as the receiver serves it again after a bad spell.
CannedReply mainAnswers(const FakeReceiver &receiver)
{
    // Setting this reply for main's path replaces the canned failure there. The body is the
    // receiver's own state, so a test can compare the store's values with state().
    CannedReply reply;
    reply.body = QJsonDocument(receiver.state(QStringLiteral("main_getStatus"))).toJson(QJsonDocument::Compact);
    return reply;
}

// A store on main, connected to its own receiver, that a later connect finds again with
// main's status read failing: the controls are then on zone 2.
struct LostMainRig {
    // GoogleTest's ASSERT macros can't be used in a constructor, so the result of listen() is kept
    // in a field that the tests assert before going on.
    LostMainRig()
    {
        listening = receiver.listen();
        rig.settings.settings.setHost(receiver.host());
    }
    // Connects twice: the first connect reads main and selects it, the second meets the canned
    // failure. EXPECT is used because a function that returns a value can't hold ASSERT macros.
    ReceiverStore &startAndLoseMain(const CannedReply &failure)
    {
        ReceiverStore &store = rig.make();
        await(store.start());
        EXPECT_EQ(store.selectedZone(), Zone::main);
        receiver.setCannedReply(kMainStatusPath, failure);
        // One failing zone is no error of the connect as long as another answers. Zone 2 still
        // does, so connect() completes and the failure shows up in lastError() instead.
        EXPECT_EQ(awaitError(store.connect(rig.time.now())), std::nullopt);
        return store;
    }
    FakeReceiver receiver{fixturesFolder()};
    StoreRig rig;
    bool listening = false;
};

} // namespace

// Follows one start from the first request to the first poll. The order of the reads matters:
// device info comes first, so that the receiver's identity is known before anything else is asked,
// and the zone reads come after the features that list the zones.
TEST_F(ReceiverStoreConnection, ConnectReadsInOrderThenRegistersAndPolls)
{
    ReceiverStore &store = startWithHost(fake.host());
    ASSERT_EQ(store.connection(), ConnectionState::connected());
    EXPECT_EQ(store.statusLine(), QStringLiteral("Live \u00B7 polling"));
    // Cut to seven because the listener's registration, another getDeviceInfo, may already be in
    // the log by now.
    const QStringList first = commandLog(fake).mid(0, 7);
    EXPECT_EQ(first, (QStringList{"system/getDeviceInfo", "system/getFeatures", "system/getNameText",
                                  "main/getStatus", "zone2/getStatus", "system/getNetworkStatus",
                                  "netusb/getPlayInfo"}));
    EXPECT_EQ(rig.settings.settings.deviceID(), QStringLiteral("MOCKA2A00001"));
    EXPECT_EQ(store.networkName(), QStringLiteral("Den"));
    EXPECT_EQ(store.availableZones(), (QList<Zone>{Zone::main, Zone::zone2}));
    EXPECT_EQ(store.zoneTitle(), QStringLiteral("Den \u00B7 RX-A2A"));
    EXPECT_FALSE(store.lastError().has_value());

    // The listener binds, reports its port and registers it with the receiver.
    ASSERT_TRUE(waitUntil([&] { return fake.registeredPort().has_value(); }));
    ASSERT_TRUE(store.eventPort().has_value());
    EXPECT_EQ(*fake.registeredPort(), *store.eventPort());
    // The poller sleeps before its first poll and that sleep has not been released, so nothing
    // follows the registration in the log. It is an ordinary getDeviceInfo request; the two X-App
    // headers are what make it a registration.
    const RecordedRequest registration = fake.requests().last();
    EXPECT_EQ(registration.command(), QStringLiteral("system/getDeviceInfo"));
    EXPECT_EQ(registration.header("X-AppName"), QByteArray("MusicCast/1"));
    EXPECT_EQ(registration.header("X-AppPort"), QByteArray::number(*store.eventPort()));
    EXPECT_EQ(store.runningTaskCount(), 2);

    // The first poll comes one interval after start and reads the selected zone.
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    // The connect has already read main/getStatus. Without clearing the log, the wait below would
    // succeed at once and prove nothing about the poll.
    fake.clearRequests();
    const auto sleepsBefore = rig.time.requested().size();
    rig.time.releasePoll(); // the registration sleep waits its 240 s
    ASSERT_TRUE(waitUntil([&] { return commandLog(fake).contains(QStringLiteral("main/getStatus")); }));
    // Searches just the sleeps requested before the release. std::find returns the end of that
    // range when nothing matches, so the inequality means the poll interval had been asked for
    // before the first poll ran.
    EXPECT_TRUE(std::find(rig.time.requested().begin(), rig.time.requested().begin() + sleepsBefore,
                          Duration(kPollInterval))
                != rig.time.requested().begin() + sleepsBefore);
}

// Asserts what must hold whatever the model: a live connection, a readable power state and a model
// name. Values that differ between receivers are left out.
TEST_F(ReceiverStoreConnection, EveryRealReceiverReachesLivePolling)
{
    forEachRealReceiver([](RealReceiverRig &, ReceiverStore &store) {
        await(store.start());
        EXPECT_EQ(store.connection(), ConnectionState::connected());
        EXPECT_EQ(store.statusLine(), QStringLiteral("Live \u00B7 polling"));
        ASSERT_TRUE(store.currentStatus().has_value());
        EXPECT_TRUE(store.currentStatus()->power.has_value());
        EXPECT_TRUE(store.deviceInfo()->modelName.has_value());
        store.cancelTasks();
    });
}

// Runs start() with no saved host, so the outcome rests on the scan alone. One result is selected
// and connected without asking; several leave the choice to the user; none, or a failed scan,
// leaves the store idle with a message.
TEST_F(ReceiverStoreConnection, DiscoveryMessagesWithoutSavedHost)
{
    struct Case {
        const char *name;
        QList<DiscoveredReceiver> results;
        std::optional<QString> failure;
        QString message;
        ConnectionState connection;
        bool needsSetup;
    };
    // Both results of the "two answer" case carry this same address and differ in name and ID.
    // That is enough, since the store stays idle and does not pick either.
    const QString fakeHost = fake.host();
    const Case cases[] = {
        {"one answers", {discovered("Den", fakeHost, "MOCKA2A00001")}, std::nullopt,
         QStringLiteral("Selected Den."), ConnectionState::connected(), false},
        {"two answer",
         {discovered("Den", fakeHost, "MOCKA2A00001"), discovered("Patio", fakeHost, "other")},
         std::nullopt, QStringLiteral("Choose a receiver below."), ConnectionState::idle(), true},
        {"none answer", {}, std::nullopt, kNoReceivers, ConnectionState::idle(), true},
        {"scan fails", {}, QStringLiteral("No network."),
         QStringLiteral("Could not scan: No network. You can enter an IP address instead."),
         ConnectionState::idle(), true},
        // The system's description has no full stop; the message's sentences stay apart.
        {"scan fails, bare description", {}, QStringLiteral("Network is unreachable"),
         QStringLiteral("Could not scan: Network is unreachable. You can enter an IP address instead."),
         ConnectionState::idle(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A rig per case, because the case that connects saves a host and an ID that would turn
        // the next start into one with a saved address.
        StoreRig local;
        local.discovery->results = c.results;
        local.discovery->failWith = c.failure;
        ReceiverStore &store = local.make();
        await(store.start());
        EXPECT_EQ(store.discoveryMessage(), c.message);
        EXPECT_EQ(store.connection(), c.connection);
        EXPECT_EQ(store.needsReceiverSetup(), c.needsSetup);
        // The listener and poller start once there is a receiver to talk to. While setup is still
        // needed, start() ends with no task running.
        EXPECT_EQ(store.runningTaskCount(), c.needsSetup ? 0 : 2);
        EXPECT_FALSE(store.isScanning());
        if (!c.needsSetup) {
            EXPECT_EQ(local.settings.settings.host(), fakeHost);
            EXPECT_EQ(local.settings.settings.deviceID(), QStringLiteral("MOCKA2A00001"));
            EXPECT_EQ(store.networkName(), QStringLiteral("Den"));
        }
        store.cancelTasks();
    }
}

// A search that found nothing or failed says so until a receiver answers; then it is gone.
TEST_F(ReceiverStoreConnection, AFailedSearchsMessageGoesOnConnecting)
{
    // An empty optional means the scan works but finds nothing; a string makes it fail with that
    // text. Both must leave a message first, or its removal would prove nothing.
    for (const std::optional<QString> &failure : {std::optional<QString>(), std::optional(QStringLiteral("No network."))}) {
        StoreRig local;
        local.discovery->failWith = failure;
        ReceiverStore &store = local.make();
        await(store.start());
        ASSERT_TRUE(store.discoveryMessage().has_value());
        // Returns without a task to await and connects in the background, hence the wait on the
        // connection state below.
        store.useManualAddress(fake.host());
        EXPECT_TRUE(waitUntil([&] { return store.connection() == ConnectionState::connected(); }));
        EXPECT_EQ(store.discoveryMessage(), std::nullopt) << failure.value_or(QStringLiteral("none found")).toStdString();
        store.cancelTasks();
    }
}

// Taking the rig's discovery away makes the store use its own fixture discovery. The argument
// decides what that yields: no receivers with it, a fixed list of two without it.
TEST_F(ReceiverStoreConnection, FixtureDiscoveryEmptyWithItsArgument)
{
    StoreRig local;
    local.storeOptions.discovery = nullptr;
    local.storeOptions.arguments = QStringList{QStringLiteral("tonewick"), QStringLiteral("--mock-discovery-empty")};
    ReceiverStore &store = local.make();
    await(store.scan());
    EXPECT_TRUE(store.foundReceivers().isEmpty());
    EXPECT_EQ(store.discoveryMessage(), kNoReceivers);

    StoreRig listed;
    listed.storeOptions.discovery = nullptr;
    ReceiverStore &other = listed.make();
    listed.settings.settings.setHost(QStringLiteral("keep")); // a saved host: no selection, no traffic
    await(other.scan());
    ASSERT_EQ(other.foundReceivers().size(), 2);
    EXPECT_EQ(other.foundReceivers()[0].name, QStringLiteral("Den"));
    EXPECT_EQ(other.foundReceivers()[1].deviceID, QStringLiteral("mock-living"));
    EXPECT_EQ(other.discoveryMessage(), QStringLiteral("Choose a receiver below."));
}

// Two receivers are in play: the fixture's one at the saved address, with its own ID, and one
// elsewhere that carries the saved ID. connect() alone reports the mismatch, whereas start() goes
// on to scan, match the ID and save the new address.
TEST_F(ReceiverStoreConnection, SavedIdAtAnotherReceiverFailsThenRecoveryFindsIt)
{
    // The saved receiver has moved: the old address now answers as someone else.
    FakeReceiver moved(fixturesFolder());
    // Just the ID is changed, so the store can tell the two receivers apart by nothing else in the
    // device info.
    QJsonObject info = moved.state(QStringLiteral("system_getDeviceInfo"));
    info.insert(QStringLiteral("device_id"), QStringLiteral("SAVED-ID"));
    moved.setState(QStringLiteral("system_getDeviceInfo"), info);
    ASSERT_TRUE(moved.listen());
    rig.discovery->results = {discovered("Den", moved.host(), "SAVED-ID")};
    rig.settings.settings.setDeviceID(QStringLiteral("SAVED-ID"));

    // No recovery within 30 s of the last one: the failure stands.
    rig.settings.settings.setHost(fake.host());
    ReceiverStore &store = rig.make();
    EXPECT_EQ(awaitError(store.connect(rig.time.now())),
              QStringLiteral("The saved address belongs to another receiver."));
    EXPECT_FALSE(store.deviceInfo().has_value()); // nothing of the other receiver was stored

    await(store.start());
    // One scan in total, made by start(). The failed connect() before it did not scan.
    EXPECT_EQ(rig.discovery->calls, 1);
    EXPECT_EQ(store.connection(), ConnectionState::connected());
    EXPECT_EQ(rig.settings.settings.host(), moved.host());
    EXPECT_EQ(store.deviceInfo()->deviceId, QStringLiteral("SAVED-ID"));

    // A second recovery right away (or exactly 30 s later) does nothing.
    await(store.recover());
    rig.time.advance(std::chrono::seconds(30));
    await(store.recover());
    EXPECT_EQ(rig.discovery->calls, 1);
    // The wait has to be longer than 30 s, not equal to it: at 30.000 s the scan count stays at 1,
    // and at 30.001 s it becomes 2.
    rig.time.advance(std::chrono::milliseconds(1));
    await(store.recover());
    EXPECT_EQ(rig.discovery->calls, 2);
}

// Discovery is given no results, so recovery has nothing to match and the mismatch stays as the
// final error. The saved ID must survive, as a later search needs it to recognise the receiver.
TEST_F(ReceiverStoreConnection, DeviceMismatchTextWhenNotFoundAgain)
{
    rig.settings.settings.setDeviceID(QStringLiteral("SAVED-ID"));
    ReceiverStore &store = startWithHost(fake.host());
    EXPECT_EQ(store.connection(), ConnectionState::failed(QStringLiteral("The saved address belongs to another receiver.")));
    EXPECT_EQ(store.statusLine(), QStringLiteral("Offline: The saved address belongs to another receiver."));
    EXPECT_EQ(rig.settings.settings.deviceID(), QStringLiteral("SAVED-ID"));
    EXPECT_EQ(store.runningTaskCount(), 2); // listener and poller run anyway
}

// Each case breaks the connect at another stage: the address itself, the HTTP status, and the
// response code inside a valid reply. The same text must appear in the connection state and, after
// "Offline: ", in the status line.
TEST_F(ReceiverStoreConnection, FailureTexts)
{
    struct Case {
        const char *name;
        QString host;
        std::function<void(FakeReceiver &)> breakIt;
        QString expected;
    };
    const Case cases[] = {
        {"host with a slash", QStringLiteral("a/b"), nullptr,
         QStringLiteral("\u201Ca/b\u201D is not a valid receiver address.")},
        {"HTTP error", fake.host(), [](FakeReceiver &f) { f.failWithHttpStatus(503); },
         QStringLiteral("The receiver answered with HTTP 503.")},
        {"response code", fake.host(), [](FakeReceiver &f) { f.failWithResponseCode(4); },
         QStringLiteral("system/getDeviceInfo failed (response code 4).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case built with nullptr holds an empty std::function, which tests false; calling it
        // would throw.
        if (c.breakIt)
            c.breakIt(fake);
        StoreRig local;
        local.settings.settings.setHost(c.host);
        ReceiverStore &store = local.make();
        await(store.start());
        EXPECT_EQ(store.connection(), ConnectionState::failed(c.expected));
        EXPECT_EQ(store.statusLine(), QStringLiteral("Offline: ") + c.expected);
        store.cancelTasks();
        // The cases share one receiver, so both failures are switched off again. A 503 left on
        // would still be answering when the response code case runs.
        fake.failWithHttpStatus(0);
        fake.failWithResponseCode(0);
    }

    // Made but not started, so the bad host is not tried and the line shows its text from before
    // any connect. Mock mode is switched off because it puts a prefix of its own in the status
    // line.
    StoreRig readOnly;
    readOnly.launch.readOnly = true;
    readOnly.launch.mock = false;
    readOnly.settings.settings.setHost(QStringLiteral("a/b"));
    EXPECT_EQ(readOnly.make().statusLine(), QStringLiteral("READ-ONLY  \u00B7  Connecting\u2026"));
}

// A refused features or network status request does not stop the connect. The features failure is
// kept as a note in lastError(), the values stay empty, and the zones fall back to the default
// pair, which is why zone 2 is still read.
TEST_F(ReceiverStoreConnection, SingleRequestFailuresBecomeNotes)
{
    CannedReply refused;
    refused.body = R"({"response_code":5})";
    fake.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/system/getFeatures"), refused);
    fake.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/system/getNetworkStatus"), refused);
    ReceiverStore &store = startWithHost(fake.host());
    EXPECT_EQ(store.connection(), ConnectionState::connected());
    EXPECT_FALSE(store.features().has_value());
    EXPECT_FALSE(store.networkName().has_value());
    const QString note = QStringLiteral("system/getFeatures: system/getFeatures failed (response code 5).");
    EXPECT_EQ(store.lastError(), note);
    EXPECT_TRUE(commandLog(fake).contains(QStringLiteral("zone2/getStatus"))); // default zones

    // While polling, the features are asked for again no more than every 30 s, and the same
    // failure is noted once.
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    fake.clearRequests();
    // Two sleeps are requested before the loop, one by each task. The poll for i = 0 therefore
    // ends with the third sleep and the one for i = 24 with the 27th, hence i + 3. The 37.5 s
    // covered pass the 30 s limit once and stay short of a second, so exactly one new features
    // request is expected.
    for (int i = 0; i < 25; ++i) { // 25 polls of 1.5 s: 37.5 s
        rig.time.releasePoll();
        ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2 && rig.time.requested().size() >= size_t(i + 3); }));
    }
    EXPECT_EQ(commandLog(fake).count(QStringLiteral("system/getFeatures")), 1);
    EXPECT_EQ(store.lastError(), note);
}

// Removes main, the first entry in the zone list. The log is not cleared before the check, so it
// covers the connect as well as both polls.
TEST_F(ReceiverStoreConnection, OnlyZone2ListedSelectsZone2)
{
    QJsonObject features = fake.state(QStringLiteral("system_getFeatures"));
    QJsonArray zones = features.value(QStringLiteral("zone")).toArray();
    zones.removeFirst();
    // QJsonObject hands out copies, so the shortened array has to be put back before it has any
    // effect.
    features.insert(QStringLiteral("zone"), zones);
    fake.setState(QStringLiteral("system_getFeatures"), features);
    ReceiverStore &store = startWithHost(fake.host());
    EXPECT_EQ(store.selectedZone(), Zone::zone2);
    EXPECT_EQ(store.availableZones(), QList<Zone>{Zone::zone2});
    // A zone the receiver does not list is never asked for, nor offered, while polling.
    pollOnce(rig);
    pollOnce(rig);
    EXPECT_FALSE(commandLog(fake).contains(QStringLiteral("main/getStatus")));
    EXPECT_EQ(store.availableZones(), QList<Zone>{Zone::zone2});
    EXPECT_EQ(store.selectedZone(), Zone::zone2);
    store.cancelTasks();
}

// The receiver is found again after a lost link, and in that connect main's status read
// fails while zone 2's answers: the controls move to zone 2, every poll reads main again, and
// once main answers it is offered again and the controls move back to it.
TEST_F(ReceiverStoreConnection, AZoneLostInAConnectIsReadUntilItAnswersAndTakesTheControlsBack)
{
    // Three ways for one read to fail: a valid reply with an error code, a reply that reports
    // success but lacks its fields, and an HTTP error. The store must treat the zone alike in all
    // of them.
    CannedReply refused;
    refused.body = R"({"response_code":5})";
    CannedReply unreadable;
    unreadable.body = R"({"response_code":0})";
    CannedReply httpError; // a failure of the link: whatever answers next is checked first
    httpError.status = 503;
    // Each note is the command, a colon and the error's own text. A refusal already names its
    // command, so "main/getStatus" appears twice there.
    const struct {
        const char *name;
        CannedReply reply;
        QString note;
    } cases[] = {
        {"refused", refused, QStringLiteral("main/getStatus: main/getStatus failed (response code 5).")},
        {"unreadable", unreadable, QStringLiteral("main/getStatus: Couldn\u2019t read main/getStatus: missing 'power'")},
        {"HTTP error", httpError, QStringLiteral("main/getStatus: The receiver answered with HTTP 503.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LostMainRig lost;
        ASSERT_TRUE(lost.listening);
        ReceiverStore &store = lost.startAndLoseMain(c.reply);
        EXPECT_EQ(store.availableZones(), QList<Zone>{Zone::zone2});
        EXPECT_EQ(store.selectedZone(), Zone::zone2);
        EXPECT_EQ(store.zoneTitle(), QStringLiteral("Patio \u00B7 RX-A2A"));
        EXPECT_EQ(store.lastError(), c.note);

        // While it fails, every poll asks for it, and the controls stay on zone 2.
        for (int poll = 0; poll < 3; ++poll) {
            lost.receiver.clearRequests();
            pollOnce(lost.rig);
            EXPECT_TRUE(commandLog(lost.receiver).contains(QStringLiteral("main/getStatus"))) << "poll " << poll;
            EXPECT_EQ(store.availableZones(), QList<Zone>{Zone::zone2});
            EXPECT_EQ(store.selectedZone(), Zone::zone2);
        }
        EXPECT_TRUE(store.connection().isConnected());

        lost.receiver.setCannedReply(kMainStatusPath, mainAnswers(lost.receiver));
        pollOnce(lost.rig);
        // A single poll must do it all: read main, offer it again and move the controls back. No
        // new connect takes part.
        EXPECT_EQ(store.availableZones(), (QList<Zone>{Zone::main, Zone::zone2}));
        EXPECT_EQ(store.selectedZone(), Zone::main);
        EXPECT_EQ(store.zoneTitle(), QStringLiteral("Den \u00B7 RX-A2A"));
        EXPECT_EQ(store.currentStatus()->volume, lost.receiver.state(QStringLiteral("main_getStatus"))
                                                     .value(QStringLiteral("volume")).toInteger());
        EXPECT_TRUE(store.connection().isConnected());

        // Answered, it is read as the selected zone again, not as a missing one besides it.
        lost.receiver.clearRequests();
        pollOnce(lost.rig);
        // Exactly one request matters here. If main were still held as missing, it would be read a
        // second time besides the read of the selected zone. Zone 2 is no longer selected, so the
        // poll leaves it out.
        EXPECT_EQ(commandLog(lost.receiver).count(QStringLiteral("main/getStatus")), 1);
        EXPECT_FALSE(commandLog(lost.receiver).contains(QStringLiteral("zone2/getStatus")));
        store.cancelTasks();
    }
}

// The lost zone comes back however it answers (a push event's refresh here); a zone the user
// picked after the switch keeps the controls.
TEST_F(ReceiverStoreConnection, TheControlsGoBackOnlyToAZoneTheUserHasNotLeft)
{
    CannedReply refused;
    refused.body = R"({"response_code":5})";
    {
        SCOPED_TRACE("a push event");
        LostMainRig lost;
        ASSERT_TRUE(lost.listening);
        ReceiverStore &store = lost.startAndLoseMain(refused);
        ASSERT_EQ(store.selectedZone(), Zone::zone2);
        lost.receiver.setCannedReply(kMainStatusPath, mainAnswers(lost.receiver));
        // No poll is released in this block, so main can return only through the refresh that the
        // event sets off. The wait is for main's entry in status(), which the failed read had
        // removed; the selection must have moved by the time that entry is there.
        store.handleEvent(R"({"main":{"status_updated":true}})");
        ASSERT_TRUE(waitUntil([&] { return store.status().count(Zone::main) == 1; }));
        EXPECT_EQ(store.selectedZone(), Zone::main);
        store.cancelTasks();
    }
    {
        SCOPED_TRACE("the user picks zone 2");
        LostMainRig lost;
        ASSERT_TRUE(lost.listening);
        ReceiverStore &store = lost.startAndLoseMain(refused);
        ASSERT_EQ(store.selectedZone(), Zone::zone2);
        // Zone 2 is selected already, but choosing it still counts: it turns the store's stopgap
        // into the user's choice, and main's return no longer moves the controls.
        store.setSelectedZone(Zone::zone2);
        lost.receiver.setCannedReply(kMainStatusPath, mainAnswers(lost.receiver));
        pollOnce(lost.rig);
        EXPECT_EQ(store.availableZones(), (QList<Zone>{Zone::main, Zone::zone2}));
        EXPECT_EQ(store.selectedZone(), Zone::zone2);
        store.cancelTasks();
    }
    {
        // The first connect already misses main; a later connect reads it.
        SCOPED_TRACE("missing from the first connect, back in a later one");
        LostMainRig lost;
        ASSERT_TRUE(lost.listening);
        // Set before the first start, so main has not been selected by a successful read. It must
        // still get the controls once it answers, and the note about it must go.
        lost.receiver.setCannedReply(kMainStatusPath, refused);
        ReceiverStore &store = lost.rig.make();
        await(store.start());
        ASSERT_EQ(store.selectedZone(), Zone::zone2);
        lost.receiver.setCannedReply(kMainStatusPath, mainAnswers(lost.receiver));
        EXPECT_EQ(awaitError(store.connect(lost.rig.time.now())), std::nullopt);
        EXPECT_EQ(store.selectedZone(), Zone::main);
        EXPECT_FALSE(store.lastError().has_value());
        store.cancelTasks();
    }
}

// With no zone left to read, the connect itself fails. The error is that of zone 2, the last one
// tried, and the statuses from the earlier connect are kept.
TEST_F(ReceiverStoreConnection, EveryZoneFailingLeavesStateAsItWas)
{
    ReceiverStore &store = startWithHost(fake.host());
    // A copy, since plain auto drops a reference; it stays as it was whatever the store does next.
    const auto before = store.status();
    CannedReply broken;
    broken.body = R"({"response_code":0})"; // no power: unreadable
    fake.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/main/getStatus"), broken);
    fake.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/zone2/getStatus"), broken);
    EXPECT_EQ(awaitError(store.connect(rig.time.now())),
              QStringLiteral("Couldn\u2019t read zone2/getStatus: missing 'power'"));
    EXPECT_EQ(store.status(), before);
}

// Uses a receiver held by pointer so that it can be destroyed and created again during the test.
// Nothing calls start() or connect() the second time: the running poller alone has to notice the
// loss and the return.
TEST_F(ReceiverStoreConnection, ReceiverVanishesAndComesBack)
{
    auto receiver = std::make_unique<FakeReceiver>(fixturesFolder());
    ASSERT_TRUE(receiver->listen());
    // Kept because the second receiver has to listen on the same port, or the saved address would
    // not reach it.
    const quint16 port = receiver->port();
    ReceiverStore &store = startWithHost(receiver->host());
    ASSERT_EQ(store.connection(), ConnectionState::connected());
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));

    receiver.reset(); // gone: connections are refused
    rig.time.releasePoll();
    // Compares the kind alone, because the error text for a refused connection comes from below
    // the store; the test asks merely that there is one.
    ASSERT_TRUE(waitUntil([&] { return store.connection().kind == ConnectionState::Kind::failed; }));
    EXPECT_FALSE(store.connection().error.isEmpty());
    EXPECT_EQ(rig.discovery->calls, 1); // recovery looked for it

    receiver = std::make_unique<FakeReceiver>(fixturesFolder());
    ASSERT_TRUE(receiver->listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected(); }));
    EXPECT_EQ(store.statusLine(), QStringLiteral("Live \u00B7 polling"));
    store.cancelTasks();
}

// Once events arrive, the poller can take longer pauses; after 600 s without one it returns to the
// short interval. The event is handed straight to handleEvent(), with no UDP involved.
TEST_F(ReceiverStoreConnection, PollIntervalFollowsPushEvents)
{
    ReceiverStore &store = startWithHost(fake.host());
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    store.handleEvent(R"({"main":{"power":"on"}})");
    ASSERT_TRUE(store.lastEventAt().has_value());
    EXPECT_EQ(store.statusLine(), QStringLiteral("Live \u00B7 push events"));

    // Releases the sleep under way and returns the one requested after that poll. The first sleep
    // was asked for before the event, so the new interval shows only in the next. The registration
    // sleep is not released, so the last entry belongs to the poller.
    auto nextPollSleep = [&] {
        const size_t before = rig.time.requested().size();
        rig.time.releasePoll();
        EXPECT_TRUE(waitUntil([&] { return rig.time.requested().size() > before && rig.time.waiting() == 2; }));
        return rig.time.requested().back();
    };
    EXPECT_EQ(nextPollSleep(), Duration(kPollIntervalWithEvents));
    rig.time.advance(std::chrono::seconds(600));
    EXPECT_EQ(nextPollSleep(), Duration(kPollInterval));
}

TEST_F(ReceiverStoreConnection, OverlappingStartsKeepOneListenerAndPoller)
{
    rig.settings.settings.setHost(fake.host());
    ReceiverStore &store = rig.make();
    // Slows the replies so that the first start is still waiting for the receiver when the second
    // begins.
    fake.setDelay(std::chrono::milliseconds(30));
    auto first = store.start();
    auto second = store.start();
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(store.runningTaskCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    // Gives a leftover task from the first start the chance to run; it would show as a third
    // sleeper or a second listener child.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.time.waiting(), 2);
    EXPECT_EQ(store.findChildren<YXCEventListener *>().size(), 1);
}

// The address changes while a connect to the old receiver is half done. Its replies must not end
// up in the store or the settings.
TEST_F(ReceiverStoreConnection, ConnectBeforeReconnectDoesNotCommitOldReceiver)
{
    FakeReceiver other(fixturesFolder());
    QJsonObject info = other.state(QStringLiteral("system_getDeviceInfo"));
    info.insert(QStringLiteral("device_id"), QStringLiteral("NEW-ONE"));
    info.insert(QStringLiteral("model_name"), QStringLiteral("RX-V6A"));
    other.setState(QStringLiteral("system_getDeviceInfo"), info);
    ASSERT_TRUE(other.listen());

    rig.settings.settings.setHost(fake.host());
    ReceiverStore &store = rig.make();
    fake.setDelay(std::chrono::milliseconds(100));
    auto oldStart = store.start();
    // Makes sure the old connect has really sent a request before the address changes. The 100 ms
    // delay keeps its reply outstanding, and the 250 ms wait further down is long enough for it to
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return !fake.requests().isEmpty(); }));
    store.useManualAddress(other.host());
    await(std::move(oldStart));
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected() && store.deviceInfo().has_value(); }));
    QTest::qWait(250); // let the old receiver's late replies arrive
    EXPECT_EQ(store.deviceInfo()->deviceId, QStringLiteral("NEW-ONE"));
    EXPECT_EQ(rig.settings.settings.deviceID(), QStringLiteral("NEW-ONE"));
    EXPECT_EQ(store.runningTaskCount(), 2);
}

TEST_F(ReceiverStoreConnection, ManualAddressStopsMacAudioAndClearsReceiverState)
{
    ReceiverStore &store = startWithHost(fake.host());
    // Sets the state directly, without any audio being sent, so that there is something for the
    // address change to stop.
    store.macAudio().setState(MacAudioForwarder::State::streaming());
    FakeReceiver other(fixturesFolder());
    ASSERT_TRUE(other.listen());
    store.useManualAddress(other.host());
    // Checked right after the call with no wait, so the audio must be stopped and the old
    // receiver's data dropped before useManualAddress() returns.
    EXPECT_EQ(store.macAudio().state(), MacAudioForwarder::State::idle());
    EXPECT_EQ(store.macAudio().note(), QStringLiteral("Stopped: the receiver connection changed."));
    EXPECT_FALSE(store.deviceInfo().has_value());
    EXPECT_TRUE(store.status().empty());
    EXPECT_FALSE(rig.settings.settings.deviceID().has_value());
    // Both receivers serve the same fixtures and hence the same ID. The wait is meaningful because
    // the ID was seen to be empty just before, so a value here was saved by the new connect.
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected() && rig.settings.settings.deviceID(); }));
    EXPECT_EQ(rig.settings.settings.host(), other.host());
    EXPECT_EQ(rig.settings.settings.deviceID(), QStringLiteral("MOCKA2A00001"));
}

TEST_F(ReceiverStoreConnection, TakenPreferredPortGivesAnotherPortThatIsRegistered)
{
    // Binding to port 0 lets the system pick a free port. The socket stays open to the end of the
    // test, so the store can't get that port and must fall back to another, without reporting an
    // error.
    QUdpSocket blocker;
    ASSERT_TRUE(blocker.bind(QHostAddress::Any, 0));
    const quint16 taken = blocker.localPort();
    rig.storeOptions.preferredEventPort = taken;
    ReceiverStore &store = startWithHost(fake.host());
    ASSERT_TRUE(waitUntil([&] { return fake.registeredPort().has_value(); }));
    ASSERT_TRUE(store.eventPort().has_value());
    EXPECT_NE(*store.eventPort(), taken);
    EXPECT_EQ(*fake.registeredPort(), *store.eventPort());
    EXPECT_FALSE(store.lastError().has_value());
    store.cancelTasks();
}

TEST_F(ReceiverStoreConnection, RegistrationFailureIsReportedAndRetried)
{
    ReceiverStore &store = startWithHost(fake.host());
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    // Set once both tasks sleep, when the first registration is over, so the failure hits the
    // renewal.
    fake.failWithHttpStatus(500);
    // The registration renews after 240 s and fails.
    rig.time.releaseOnly(Duration(kRegistrationRenewal));
    ASSERT_TRUE(waitUntil([&] {
        return store.lastError() == QStringLiteral("Event registration failed: The receiver answered with HTTP 500.");
    }));
    EXPECT_TRUE(std::count(rig.time.requested().begin(), rig.time.requested().end(), Duration(kRegistrationRenewal)) >= 1);
}

// In mock mode the store serves itself from fixtures: it connects without a scan and without a
// saved host, and leaves the settings free of the fixture's device ID, which would otherwise be
// taken for a real receiver's.
TEST_F(ReceiverStoreConnection, MockLaunchConnectsToFixturesWithoutScanning)
{
    StoreRig local;
    local.launch.mock = true;
    ReceiverStore &store = local.make();
    await(store.start());
    EXPECT_EQ(local.discovery->calls, 0);
    EXPECT_EQ(store.connection(), ConnectionState::connected());
    EXPECT_EQ(store.statusLine(), QStringLiteral("MOCK DATA  \u00B7  Live \u00B7 polling"));
    EXPECT_FALSE(local.settings.settings.deviceID().has_value());
    ASSERT_TRUE(store.playInfo().has_value());
    EXPECT_EQ(store.playInfo()->track, QStringLiteral("Midnight Drive"));
    ASSERT_TRUE(store.albumArt().has_value());
    EXPECT_EQ(store.albumArt()->size(), QSize(400, 400));
    // A tint other than the default shows that the cover was not just loaded but also used for the
    // display colour.
    EXPECT_NE(store.displayTint(), defaultDisplayTint());
    EXPECT_EQ(store.volumeDB(), -32.5);
    await(store.recover()); // returns at once in fixture mode
    EXPECT_EQ(local.discovery->calls, 0);
}
