// Nothing reaches the device at the saved address before it has shown it is the saved receiver:
// after a lost link, while a connect's device check is unanswered, and at the moment each
// request is written after waiting for its turn. And what a slow receiver does to the order and
// the turns of the user's commands. Against a fake receiver on loopback (or, where a cover
// finds no way to it, in a network namespace of the test's own), through the real HTTP client.

#include "StoreTestSupport.h"

#include "platform/Detached.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SubprocessTest.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

const QString kRefusal = QStringLiteral("The saved address belongs to another receiver.");
const QString kOwnID = QStringLiteral("MOCKA2A00001"); // the fixture receiver's own id

// Set in a network namespace of the test's own, where the receiver has an address on a network
// that the test can take away (setWay).
constexpr const char *kInsideMarker = "TONEWICK_TEST_RECEIVER_NETWORK";
const QString kNetworkAddress = QStringLiteral("10.214.0.1");

// The way to the receiver's network inside the namespace: up, gone (no route: "Network
// unreachable"), or refused by a route that answers "Host unreachable".
enum class Way { up, noRoute, hostUnreachable };

bool ip(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("ip"), arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool setWay(Way way)
{
    const QString network = QStringLiteral("10.214.0.0/24");
    // Back to up first: the address on the namespace's spare link, no unreachable route.
    ip({QStringLiteral("route"), QStringLiteral("del"), QStringLiteral("unreachable"), network});
    ip({QStringLiteral("addr"), QStringLiteral("del"), kNetworkAddress + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("tw1")});
    switch (way) {
    case Way::up:
        return ip({QStringLiteral("addr"), QStringLiteral("add"), kNetworkAddress + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("tw1")});
    case Way::noRoute:
        return true;
    case Way::hostUnreachable:
        return ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("unreachable"), network});
    }
    return false;
}

class ReceiverStoreDeviceCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!insideSubprocess(kInsideMarker)) {
            ASSERT_TRUE(fake.listen());
            return;
        }
        ASSERT_TRUE(setWay(Way::up));
        ASSERT_TRUE(fake.listen(QHostAddress::AnyIPv4));
    }
    // The receiver's address as it is saved: on loopback, or on the namespace's network.
    QString receiverHost() const
    {
        if (!insideSubprocess(kInsideMarker))
            return fake.host();
        return kNetworkAddress + QLatin1Char(':') + QString::number(fake.port());
    }

    ReceiverStore &make(const QString &savedID, StoreRig &on)
    {
        on.settings.settings.setHost(receiverHost());
        on.settings.settings.setDeviceID(savedID);
        return on.make();
    }
    ReceiverStore &make(const QString &savedID) { return make(savedID, rig); }
    // A store connected to its own receiver, its poller and registration loop asleep.
    ReceiverStore &connected(StoreRig &on)
    {
        ReceiverStore &store = make(kOwnID, on);
        await(store.start());
        EXPECT_TRUE(store.connection().isConnected());
        EXPECT_TRUE(waitUntil([&] { return on.time.waiting() == 2 && fake.registeredPort(); }));
        return store;
    }
    ReceiverStore &connected() { return connected(rig); }

    // From now on the fake answers as the receiver with this id.
    void answerAs(const QString &id)
    {
        QJsonObject info = fake.state(QStringLiteral("system_getDeviceInfo"));
        info.insert(QStringLiteral("device_id"), id);
        fake.setState(QStringLiteral("system_getDeviceInfo"), info);
    }

    // From now on the fake plays a network input whose cover lies at `path`.
    void playWithCoverAt(const QString &path)
    {
        QJsonObject main = fake.state(QStringLiteral("main_getStatus"));
        main.insert(QStringLiteral("input"), QStringLiteral("net_radio"));
        fake.setState(QStringLiteral("main_getStatus"), main);
        QJsonObject playing = fake.state(QStringLiteral("netusb_getPlayInfo"));
        playing.insert(QStringLiteral("albumart_url"), path);
        fake.setState(QStringLiteral("netusb_getPlayInfo"), playing);
    }
    // A small cover of one colour, as the receiver serves it.
    static CannedReply coverOf(Qt::GlobalColor colour)
    {
        CannedReply cover;
        cover.contentType = "image/png";
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        QBuffer buffer(&cover.body);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return cover;
    }
    // How many requests the fake saw for this path since it was last cleared.
    qsizetype requestsFor(const QString &path) const
    {
        return std::count_if(fake.requests().cbegin(), fake.requests().cend(),
                             [&](const RecordedRequest &r) { return r.path == path; });
    }

    // Every request the fake saw since it was last cleared asked who it is (no registration).
    ::testing::AssertionResult onlyAskedWhoItIs() const
    {
        for (const RecordedRequest &request : fake.requests()) {
            if (request.command() != QLatin1String("system/getDeviceInfo") || !request.header("X-AppPort").isEmpty())
                return ::testing::AssertionFailure() << "the other receiver got " << request.command().toStdString()
                                                     << "?" << request.query.toStdString() << " "
                                                     << request.header("X-AppPort").toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    FakeReceiver fake{fixturesFolder()};
    StoreRig rig;
};

// The views' commands, each ending in the last error the window shows.
struct Press {
    const char *what;
    std::function<void(ReceiverStore &)> press;
};
const Press kPresses[] = {
    {"power", [](ReceiverStore &s) { s.togglePower(); }},
    {"input", [](ReceiverStore &s) { s.setInput(QStringLiteral("airplay")); }},
    {"sound program", [](ReceiverStore &s) { s.setSoundProgram(QStringLiteral("straight")); }},
    {"playback", [](ReceiverStore &s) { s.togglePlayback(); }},
    {"mute", [](ReceiverStore &s) { s.toggleMute(); }},
    {"volume knob", [](ReceiverStore &s) { s.setVolume(-40.0); }},
};

} // namespace

TEST_F(ReceiverStoreDeviceCheck, AfterALostLinkWhateverAnswersIsCheckedBeforeAnythingElseReachesIt)
{
    ReceiverStore &store = connected();
    // While the link is healthy a poll reads the status and nothing more.
    fake.clearRequests();
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return !fake.requests().isEmpty() && rig.time.waiting() == 2; }));
    EXPECT_FALSE(commandLog(fake).contains(QStringLiteral("system/getDeviceInfo"))) << commandLog(fake).join(' ').toStdString();

    // The receiver stops answering until a poll fails; then another receiver answers at its
    // address (a lease handed on).
    fake.setHang(true);
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store.connection() == ConnectionState::failed(QStringLiteral("The request timed out.")); },
                          std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }, std::chrono::seconds(10)));
    fake.setHang(false);
    answerAs(QStringLiteral("OTHER-ID"));
    fake.clearRequests();

    for (const Press &press : kPresses) {
        store.setLastError(std::nullopt);
        press.press(store);
        rig.time.fireTrailing();
        EXPECT_TRUE(waitUntil([&] { return store.lastError() == kRefusal; })) << press.what;
    }
    EXPECT_EQ(awaitError(store.refresh(YXCEvent::Refresh::status(Zone::main))), kRefusal);
    EXPECT_TRUE(store.refusesReceiver());
    // The next poll is a full connect, refused at its first step.
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store.connection() == ConnectionState::failed(kRefusal) && rig.time.waiting() == 2; }));
    EXPECT_TRUE(onlyAskedWhoItIs());

    // The own receiver is back at that address: the next poll connects, and commands arrive.
    answerAs(kOwnID);
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected(); }));
    fake.clearRequests();
    store.togglePower();
    EXPECT_TRUE(waitUntil([&] { return !commandLog(fake, false).isEmpty(); }));
}

TEST_F(ReceiverStoreDeviceCheck, CommandsWaitForTheCheckOfAConnect)
{
    // The device at the saved address answers who it is 1 s late, while commands are given.
    const struct {
        const char *what;
        QString answersAs;
        std::optional<QString> outcome; // the commands' error
    } cases[] = {
        {"another receiver", QStringLiteral("OTHER-ID"), kRefusal},
        {"the saved receiver", kOwnID, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StoreRig local;
        local.settings.settings.setHost(fake.host());
        local.settings.settings.setDeviceID(kOwnID);
        answerAs(c.answersAs);
        fake.setDelay(QStringLiteral("system/getDeviceInfo"), std::chrono::milliseconds(1000));
        fake.clearRequests();
        ReceiverStore &store = local.make();
        spawnDetached(store.start(), QStringLiteral("start"));
        const std::shared_ptr<ReceiverTransport> transport = store.transport();
        auto power = catchError(transport->send(YXCCommand::setPower(Zone::main, PowerState::standby)));
        auto mute = catchError(transport->send(YXCCommand::setMute(Zone::main, true)));
        auto volume = catchError(transport->send(YXCCommand::setActualVolume(Zone::main, -40.0)));
        auto pause = catchError(transport->send(YXCCommand::setPlayback(PlaybackAction::pause)));
        for (auto *command : {&power, &mute, &volume, &pause})
            EXPECT_EQ(await(std::move(*command)), c.outcome);
        ASSERT_FALSE(fake.requests().isEmpty());
        EXPECT_EQ(fake.requests().front().command(), QStringLiteral("system/getDeviceInfo"));
        if (c.outcome)
            EXPECT_TRUE(onlyAskedWhoItIs());
        else
            EXPECT_TRUE(commandLog(fake, false).contains(QStringLiteral("main/setMute?enable=true")));
        ASSERT_TRUE(waitUntil([&] { return local.time.waiting() == 2; }, std::chrono::seconds(10)));
        fake.setDelay(QStringLiteral("system/getDeviceInfo"), std::chrono::milliseconds(0));
    }
}

TEST_F(ReceiverStoreDeviceCheck, RequestsWaitingForATurnAreCheckedWhenTheyAreWritten)
{
    ReceiverStore &store = connected();
    const std::shared_ptr<ReceiverTransport> transport = store.transport();
    // Three slow replies and a connect's device check hold every turn; the device check then
    // says another receiver answers there. A read, a zone-2 read and the registration were
    // let in before that and wait for their turns.
    fake.setDelay(QStringLiteral("netusb/getPlayInfo"), std::chrono::milliseconds(1500));
    fake.setDelay(QStringLiteral("system/getDeviceInfo"), std::chrono::milliseconds(600));
    answerAs(QStringLiteral("OTHER-ID"));
    fake.clearRequests();
    std::vector<QCoro::Task<std::optional<QString>>> holders;
    for (int i = 0; i < kMaxReceiverRequestsInFlight - 1; ++i)
        holders.push_back(catchError(transport->fetchData(YXCCommand::getPlayInfo())));
    auto connect = catchError(store.connect(store.now()));
    auto main = catchError(store.refresh(YXCEvent::Refresh::status(Zone::main)));
    auto zone2 = catchError(transport->fetchData(YXCCommand::getStatus(Zone::zone2)));
    auto registration = catchError(transport->subscribe(*store.eventPort()));
    EXPECT_EQ(await(std::move(connect)), kRefusal);
    EXPECT_EQ(await(std::move(main)), kRefusal);
    EXPECT_EQ(await(std::move(zone2)), kRefusal);
    EXPECT_EQ(await(std::move(registration)), kRefusal);
    for (auto &holder : holders)
        await(std::move(holder));
    QStringList reached = commandLog(fake);
    reached.removeAll(QStringLiteral("netusb/getPlayInfo"));
    EXPECT_EQ(reached, QStringList{QStringLiteral("system/getDeviceInfo")});
    EXPECT_EQ(fake.requests().count(), kMaxReceiverRequestsInFlight);
}

TEST_F(ReceiverStoreDeviceCheck, ACommandKeptBackByAnotherRequestsLostAnswerSaysItWasNotSent)
{
    ReceiverStore &store = connected();
    const std::shared_ptr<ReceiverTransport> transport = store.transport();
    // Three slow reads and one whose connection the receiver cuts hold every turn; a command
    // waits for one. The cut says the link is lost: the command is kept back until the device
    // there has said who it is, and its caller hears that it was not sent, not the cut read's
    // own failure.
    fake.setDelay(QStringLiteral("netusb/getPlayInfo"), std::chrono::milliseconds(1500));
    fake.setDelay(QStringLiteral("zone2/getStatus"), std::chrono::milliseconds(500));
    CannedReply cut;
    cut.cutOff = true;
    fake.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/zone2/getStatus"), cut);
    fake.setDelay(QStringLiteral("system/getDeviceInfo"), std::chrono::milliseconds(5000));
    fake.clearRequests();
    std::vector<QCoro::Task<std::optional<QString>>> holders;
    for (int i = 0; i < kMaxReceiverRequestsInFlight - 1; ++i)
        holders.push_back(catchError(transport->fetchData(YXCCommand::getPlayInfo())));
    auto lost = catchError(transport->fetchData(YXCCommand::getStatus(Zone::zone2)));
    auto waiting = catchError(transport->send(YXCCommand::setMute(Zone::main, true)));
    EXPECT_EQ(await(std::move(lost)), QStringLiteral("The network connection was lost."));
    const std::optional<QString> heard = await(std::move(waiting));
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->endsWith(QStringLiteral("so the request was not sent."))) << heard->toStdString();
    EXPECT_FALSE(commandLog(fake).contains(QStringLiteral("main/setMute")));
    for (auto &holder : holders)
        await(std::move(holder));
}

TEST_F(ReceiverStoreDeviceCheck, AKnobDraggedOnASlowReceiverLeavesThePollItsTurnAndEndsAtTheLastValue)
{
    ReceiverStore &store = connected();
    QList<ConnectionState> states;
    QObject::connect(&store, &ReceiverStore::connectionChanged, [&] { states << store.connection(); });
    // Each volume command takes the receiver a second; the knob moves every 150 ms for 3 s,
    // and a poll comes in the middle.
    fake.setDelay(QStringLiteral("main/setActualVolume"), std::chrono::milliseconds(1000));
    fake.clearRequests();
    double value = -60.0;
    for (int step = 0; step < 20; ++step) {
        value += 1.0;
        store.setVolume(value);
        rig.time.fireTrailing();
        if (step == 4)
            rig.time.releasePoll();
        waitUntil([] { return false; }, std::chrono::milliseconds(150));
    }
    // The poll read the status within its time, and the receiver ends where the knob did.
    EXPECT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(commandLog(fake).contains(QStringLiteral("main/getStatus")));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
            return status.value(QStringLiteral("actual_volume")).toObject().value(QStringLiteral("value")).toDouble() == value;
        },
        std::chrono::seconds(5)));
    EXPECT_TRUE(states.isEmpty()) << "the connection changed: " << (states.isEmpty() ? QString() : states.first().error).toStdString();
    EXPECT_EQ(store.lastError(), std::nullopt);
    // One command on its way at a time: far fewer than one per move.
    EXPECT_LT(commandLog(fake, false).size(), 10);
}

TEST_F(ReceiverStoreDeviceCheck, ACoverRequestTheReceiverLeftUnansweredIsALostLinkAndAMissingCoverIsNot)
{
    FakeReceiver elsewhere{QString()};
    ASSERT_TRUE(elsewhere.listen());
    CannedReply cutOff;
    cutOff.cutOff = true;
    fake.setCannedReply(QStringLiteral("/art/cut.jpg"), cutOff);
    elsewhere.setCannedReply(QStringLiteral("/art/cut.jpg"), cutOff);
    CannedReply missing;
    missing.status = 404;
    missing.contentType = "text/html";
    missing.body = "<html>not found</html>";
    fake.setCannedReply(QStringLiteral("/art/missing.jpg"), missing);
    CannedReply garbled;
    garbled.contentType = "image/jpeg";
    garbled.body = "no image at all";
    fake.setCannedReply(QStringLiteral("/art/garbled.jpg"), garbled);

    const struct {
        const char *what;
        QString path;
        bool linkLost;
        Way way = Way::up; // other ways only in the test's own network namespace
    } cases[] = {
        {"cut off by the receiver", QStringLiteral("/art/cut.jpg"), true},
        {"not found", QStringLiteral("/art/missing.jpg"), false},
        {"no image", QStringLiteral("/art/garbled.jpg"), false},
        {"cut off by another server", QStringLiteral("http://") + elsewhere.host() + QStringLiteral("/art/cut.jpg"), false},
        // The network has no way to the receiver's address when the cover is asked for.
        {"network unreachable", QStringLiteral("/art/missing.jpg"), true, Way::noRoute},
        {"host unreachable", QStringLiteral("/art/missing.jpg"), true, Way::hostUnreachable},
    };
    // The unreachable ways are played in a network namespace of the test's own.
    const bool inside = insideSubprocess(kInsideMarker);
    for (const auto &c : cases) {
        if ((c.way != Way::up) != inside)
            continue;
        SCOPED_TRACE(c.what);
        answerAs(kOwnID);
        StoreRig local;
        ReceiverStore &store = connected(local);
        ASSERT_TRUE(store.connection().isConnected());

        ASSERT_TRUE(!inside || setWay(c.way));
        await(store.loadAlbumArt(c.path));
        ASSERT_TRUE(!inside || setWay(Way::up));
        EXPECT_FALSE(store.albumArt().has_value());
        // Another receiver answers at the address from now on; a press and a poll follow.
        answerAs(QStringLiteral("OTHER-ID"));
        fake.clearRequests();
        store.setLastError(std::nullopt);
        if (c.linkLost)
            store.togglePower();
        local.time.releasePoll();
        ASSERT_TRUE(waitUntil([&] { return !fake.requests().isEmpty() && local.time.waiting() == 2; }));
        if (c.linkLost) {
            // The press hears the refusal first; the poll's connect then marks the connection.
            EXPECT_TRUE(waitUntil([&] { return store.lastError() == kRefusal; }));
            EXPECT_TRUE(waitUntil([&] { return store.connection() == ConnectionState::failed(kRefusal); }));
            EXPECT_EQ(store.connection(), ConnectionState::failed(kRefusal));
            EXPECT_TRUE(onlyAskedWhoItIs());
        } else {
            // The link stands: the poll reads the status without asking who answers.
            EXPECT_TRUE(commandLog(fake).contains(QStringLiteral("main/getStatus")));
            EXPECT_FALSE(commandLog(fake).contains(QStringLiteral("system/getDeviceInfo")));
        }
        store.cancelTasks();
    }
    if (!inside)
        rerunInside(QStringLiteral("in-network-namespace.sh"), kInsideMarker);
}

TEST_F(ReceiverStoreDeviceCheck, ACoverLostWithTheLinkIsAskedForAgainOnceTheReceiverAnswersAndAMissingOneIsNot)
{
    // The receiver plays a network input with a cover; its first request fails one way or
    // another, and from then on the receiver serves the cover.
    const QString path = QStringLiteral("/art/cover.png");
    playWithCoverAt(path);
    const CannedReply cover = coverOf(Qt::red);
    CannedReply cutOff;
    cutOff.cutOff = true;
    CannedReply missing;
    missing.status = 404;
    missing.contentType = "text/html";
    missing.body = "<html>not found</html>";
    CannedReply garbled;
    garbled.contentType = "image/png";
    garbled.body = "no image at all";

    const struct {
        const char *what;
        CannedReply first;
        bool askedAgain;
    } cases[] = {
        {"cut off", cutOff, true},
        {"not found", missing, false},
        {"no image", garbled, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fake.setCannedReply(path, c.first);
        fake.clearRequests();
        StoreRig local;
        ReceiverStore &store = connected(local);
        EXPECT_EQ(requestsFor(path), 1);
        EXPECT_FALSE(store.albumArt().has_value());

        // The receiver serves the cover now; two polls read what plays.
        fake.setCannedReply(path, cover);
        for (int poll = 0; poll < 2; ++poll) {
            const qsizetype before = fake.requests().size();
            local.time.releasePoll();
            ASSERT_TRUE(waitUntil([&] { return fake.requests().size() > before && local.time.waiting() == 2; }));
        }
        EXPECT_TRUE(store.connection().isConnected());
        EXPECT_EQ(requestsFor(path), c.askedAgain ? 2 : 1);
        EXPECT_EQ(store.albumArt().has_value(), c.askedAgain);
        if (store.albumArt()) {
            EXPECT_EQ(store.albumArt()->pixelColor(0, 0), QColor(Qt::red));
        }
        store.cancelTasks();
    }
}

TEST_F(ReceiverStoreDeviceCheck, ACoverLeftUnansweredWhileTheReceiverAnswersWaitsItsSpacing)
{
    // The receiver answers everything but its cover, which it cuts off every time.
    const QString path = QStringLiteral("/art/stuck.png");
    playWithCoverAt(path);
    CannedReply cutOff;
    cutOff.cutOff = true;
    fake.setCannedReply(path, cutOff);
    StoreRig local;
    ReceiverStore &store = connected(local);
    const auto poll = [&] {
        const qsizetype before = fake.requests().size();
        local.time.releasePoll();
        return waitUntil([&] { return fake.requests().size() > before && local.time.waiting() == 2; });
    };
    EXPECT_EQ(requestsFor(path), 1);

    // Once the receiver answers again the cover is asked for once more; the poll after that
    // checks the link again, and from then on the polls only read.
    ASSERT_TRUE(poll());
    ASSERT_TRUE(poll());
    EXPECT_EQ(requestsFor(path), 2);
    fake.clearRequests();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(poll());
    EXPECT_EQ(requestsFor(path), 0);
    EXPECT_FALSE(commandLog(fake).contains(QStringLiteral("system/getDeviceInfo")));
    EXPECT_TRUE(store.connection().isConnected());

    // Its spacing over, the cover is asked for again, and shows once the receiver serves it.
    fake.setCannedReply(path, coverOf(Qt::blue));
    local.time.advance(kUnansweredCoverSpacing);
    ASSERT_TRUE(poll());
    EXPECT_TRUE(waitUntil([&] { return store.albumArt().has_value(); }));
    EXPECT_EQ(requestsFor(path), 1);
    store.cancelTasks();
}

TEST_F(ReceiverStoreDeviceCheck, ARequestOfAReplacedLinkNeverLeavesForTheOldAddress)
{
    // The user switches to another address while a command waits for its turn at the old one;
    // the new address answers at once, or not at all.
    FakeReceiver answering{fixturesFolder()};
    FakeReceiver silent{fixturesFolder()};
    ASSERT_TRUE(answering.listen());
    ASSERT_TRUE(silent.listen());
    silent.setHang(true);
    for (FakeReceiver *next : {&answering, &silent}) {
        SCOPED_TRACE(next == &silent ? "silent new address" : "answering new address");
        StoreRig local;
        ReceiverStore &store = connected(local);
        ASSERT_TRUE(store.connection().isConnected());
        const std::shared_ptr<ReceiverTransport> old = store.transport();

        // Slow reads hold every turn at the old address; a command waits behind them.
        fake.setDelay(std::chrono::milliseconds(800));
        fake.clearRequests();
        const YXCCommand reads[] = {YXCCommand::getPlayInfo(), YXCCommand::getStatus(Zone::main),
                                    YXCCommand::getStatus(Zone::zone2), YXCCommand::getNetworkStatus()};
        std::vector<QCoro::Task<std::optional<QString>>> holders;
        for (const YXCCommand &read : reads)
            holders.push_back(catchError(old->fetchData(read)));
        auto waiting = catchError(old->send(YXCCommand::setPower(Zone::main, PowerState::standby)));
        ASSERT_TRUE(waitUntil([&] { return fake.requests().size() == kMaxReceiverRequestsInFlight; }));

        EXPECT_EQ(store.useManualAddress(next->host()), std::nullopt);
        EXPECT_EQ(await(std::move(waiting)),
                  QStringLiteral("The connection to the receiver changed, so the request was not sent."));
        for (auto &holder : holders)
            await(std::move(holder));
        EXPECT_TRUE(commandLog(fake, false).isEmpty()) << commandLog(fake, false).join(' ').toStdString();
        fake.setDelay(std::chrono::milliseconds(0));
        store.cancelTasks();
    }
}

TEST_F(ReceiverStoreDeviceCheck, ARequestWaitingForALateCheckHearsTheSameReasonWheneverItCame)
{
    // The device at the saved address takes longer to say who it is than a request may take.
    // A command given at once gives up at the end of its wait; one given later hears the check
    // itself fail. Neither was sent, and both say why in the same words.
    fake.setDelay(QStringLiteral("system/getDeviceInfo"), std::chrono::milliseconds(5000));
    ReceiverStore &store = make(kOwnID);
    spawnDetached(store.start(), QStringLiteral("start"));
    const std::shared_ptr<ReceiverTransport> transport = store.transport();
    auto early = catchError(transport->send(YXCCommand::setMute(Zone::main, true)));
    waitUntil([] { return false; }, kReceiverTurnWait + std::chrono::milliseconds(200));
    auto late = catchError(transport->send(YXCCommand::setPower(Zone::main, PowerState::standby)));
    const QString notSent = QStringLiteral("The receiver did not say who it is in time, so the request was not sent.");
    EXPECT_EQ(await(std::move(early)), notSent);
    EXPECT_EQ(await(std::move(late)), notSent);
    EXPECT_TRUE(onlyAskedWhoItIs());
    fake.setDelay(QStringLiteral("system/getDeviceInfo"), std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }, std::chrono::seconds(10)));
}
