/*
 * Drives the receiver client against a local fake receiver that replays captured replies, records
 * what arrives, carries out set commands on its own state and can delay, fail or stay silent.
 * Requests start when they are called, and the helpers then run the event loop until a task ends
 * and hand back its value or its exception. The tests go from wire format and error mapping to the
 * shared queue of turns, the order of commands for one setting and the time limits, and end with
 * captured replies and artwork. Timings are real, so delays and expected bounds must be changed
 * together.
 */
#include "receiver/YXCClient.h"

#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/NetworkStatus.h"
#include "receiver/PlayInfo.h"
#include "receiver/SignalInfo.h"
#include "receiver/VolumeScale.h"
#include "receiver/YXCEvent.h"
#include "receiver/YXCEventListener.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/receiver/TaskResult.h"
#include "tests/support/Await.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {
namespace {

using test::FakeReceiver;

// The directory macro is joined to the text by the preprocessor, so the build has to define it as
// a string literal.
QString realdata(const char *model)
{
    return QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/") + QLatin1String(model);
}

// Null means the task succeeded. EXPECT_FALSE(failure(...)) therefore asserts success, and
// EXPECT_TRUE asserts a failure of whatever type.
template <typename T>
std::exception_ptr failure(QCoro::Task<T> task)
{
    return test::errorOf(std::move(task));
}

// Rethrowing is how the type is recovered from the pointer. No error and an error of another type
// both give nullopt, so an empty result does not prove success; it does make a comparison with an
// expected error fail.
std::optional<YXCError> yxcError(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const YXCError &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// The same rule holds here: nullopt covers both success and other exception types, which is why
// callers assert the result before they read its kind.
std::optional<TransportError> transportError(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TransportError &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

struct ClientFixture : ::testing::Test {
    FakeReceiver fake{realdata("RX-A2070")};
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // receiver that is not listening.
    void SetUp() override { ASSERT_TRUE(fake.listen()); }
    YXCClient client(bool readOnly = false) { return YXCClient(fake.host(), readOnly); }
};

// The path is given without the prefix shared by all requests, and the query exactly as it is
// sent, percent-encoded.
struct CommandCase {
    YXCCommand command;
    const char *path;
    const char *query;
};

TEST_F(ClientFixture, EveryCommandReachesTheReceiverWithItsPathAndQuery)
{
    // Here the raw maximum fits the dB range, 97 / 0.5 = 194 steps, unlike the scale with 161 used
    // for the conversions.
    const auto scale = VolumeScale::make(-80.5, 16.5, 0.5, 0, 194);
    ASSERT_TRUE(scale);
    // The dB values are written with one decimal on the 0.5 grid: -35.3 goes out as -35.5, and
    // -0.2 rounds to zero but keeps its sign as -0.0. The input "a&b=c d" checks that a name
    // cannot break up the query.
    const CommandCase cases[] = {
        {YXCCommand::getStatus(Zone::zone2), "zone2/getStatus", ""},
        {YXCCommand::getSignalInfo(Zone::main), "main/getSignalInfo", ""},
        {YXCCommand::setPower(Zone::main, PowerState::toggle), "main/setPower", "power=toggle"},
        {YXCCommand::setVolume(Zone::zone2, 42), "zone2/setVolume", "volume=42"},
        {YXCCommand::setActualVolume(Zone::main, -35.3), "main/setActualVolume",
         "mode=db&value=-35.5"},
        {YXCCommand::setActualVolume(Zone::main, -0.2), "main/setActualVolume",
         "mode=db&value=-0.0"},
        // Held at the user's maximum through the zone's scale.
        {YXCCommand::setActualVolume(Zone::main, 5.0).cappedVolume(scale, -20.0),
         "main/setActualVolume", "mode=db&value=-20.0"},
        {YXCCommand::setMute(Zone::main, true), "main/setMute", "enable=true"},
        {YXCCommand::setInput(Zone::main, QStringLiteral("hdmi1")), "main/setInput",
         "input=hdmi1"},
        {YXCCommand::setInput(Zone::main, QStringLiteral("a&b=c d")), "main/setInput",
         "input=a%26b%3Dc%20d"},
        {YXCCommand::setSoundProgram(Zone::main, QStringLiteral("7ch_stereo")),
         "main/setSoundProgram", "program=7ch_stereo"},
        {YXCCommand::setToneControl(Zone::main, QStringLiteral("manual"), -2, 3),
         "main/setToneControl", "mode=manual&bass=-2&treble=3"},
        {YXCCommand::setSubwooferVolume(Zone::main, -4), "main/setSubwooferVolume",
         "volume=-4"},
        {YXCCommand::setExtraBass(Zone::main, false), "main/setExtraBass", "enable=false"},
        {YXCCommand::setSurroundAI(Zone::main, true), "main/setSurroundAI", "enable=true"},
        {YXCCommand::setPlayback(PlaybackAction::pause), "netusb/setPlayback",
         "playback=pause"},
        {YXCCommand::getDeviceInfo(), "system/getDeviceInfo", ""},
        {YXCCommand::getFeatures(), "system/getFeatures", ""},
        {YXCCommand::getNameText(), "system/getNameText", ""},
        {YXCCommand::getPlayInfo(), "netusb/getPlayInfo", ""},
        {YXCCommand::getNetworkStatus(), "system/getNetworkStatus", ""},
    };
    YXCClient c = client();
    for (const auto &entry : cases) {
        // Cleared for each entry, so that the count below proves one command makes exactly one
        // request.
        fake.clearRequests();
        // Every reply of this receiver is acceptable except a missing request's code 3.
        std::exception_ptr error = failure(c.send(entry.command));
        // An error code from the receiver is tolerated because the request still arrived. Another
        // receiver error fails the kind check, and a transport error fails the else branch.
        if (auto e = yxcError(error))
            EXPECT_EQ(e->kind(), YXCError::Kind::responseCode) << entry.path;
        else
            EXPECT_FALSE(error) << entry.path;
        ASSERT_EQ(fake.requests().size(), 1) << entry.path;
        const auto &request = fake.requests().front();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, QStringLiteral("/YamahaExtendedControl/v1/") + entry.path);
        EXPECT_EQ(request.query, QLatin1String(entry.query)) << entry.path;
        // These two headers register a client for push events, so an ordinary request must not
        // carry them.
        EXPECT_TRUE(request.header("X-AppName").isEmpty());
        EXPECT_TRUE(request.header("X-AppPort").isEmpty());
    }
}

TEST_F(ClientFixture, SetCommandsShowInTheNextStatus)
{
    YXCClient c = client();
    // valueOf rethrows, so a refused command stops the test here and not at a confusing status
    // comparison.
    test::valueOf(c.send(YXCCommand::setInput(Zone::main, QStringLiteral("tuner"))));
    test::valueOf(c.send(YXCCommand::setMute(Zone::main, true)));
    const ZoneStatus status = test::valueOf(c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main)));
    EXPECT_EQ(status.input, QStringLiteral("tuner"));
    EXPECT_EQ(status.mute, true);
}

TEST_F(ClientFixture, SubscribeRegistersThePortInTwoHeaders)
{
    YXCClient c = client();
    test::valueOf(c.subscribe(41100));
    ASSERT_EQ(fake.requests().size(), 1);
    const auto &request = fake.requests().front();
    EXPECT_EQ(request.command(), QStringLiteral("system/getDeviceInfo"));
    EXPECT_EQ(request.header("X-AppName"), "MusicCast/1");
    EXPECT_EQ(request.header("X-AppPort"), "41100");
    EXPECT_EQ(fake.registeredPort(), 41100);
}

TEST_F(ClientFixture, RegisteredListenerGetsTheReceiversPushEventsWithItsAddress)
{
    QList<EventDatagram> received;
    YXCEventListener listener;
    listener.setOnDatagrams([&received](const QList<EventDatagram> &read) { received.append(read); });
    // Port 0 lets the system choose a free port. The one that start returns is the real one and
    // has to be the one registered.
    const quint16 port = test::valueOf(listener.start(0));
    // Registering goes out as a read of the device information, so a read-only client may do it.
    YXCClient c = client(true);
    test::valueOf(c.subscribe(port));
    ASSERT_TRUE(fake.sendEvent(R"({"main":{"volume":88},"device_id":"X"})"));
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.front().sender, fake.address());
    EXPECT_EQ(YXCEvent::parse(received.front().bytes)->zones.at(Zone::main).volume, 88);
}

TEST_F(ClientFixture, ReadOnlyRefusesWritesBeforeAnyTraffic)
{
    YXCClient c = client(true);
    // The error names the refused command, and the connection count of 0 shows that not even a
    // connection was opened for it.
    EXPECT_EQ(yxcError(failure(c.send(YXCCommand::setVolume(Zone::zone2, 10)))),
              YXCError::readOnlyBlocked(QStringLiteral("zone2/setVolume")));
    EXPECT_EQ(fake.connectionCount(), 0);
    EXPECT_TRUE(test::valueOf(c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main))).power);
    // The one request is the status read; the refused volume command left no trace.
    EXPECT_EQ(fake.requests().size(), 1);
}

TEST_F(ClientFixture, HostIsTrimmedAndBadHostsFailWithoutTraffic)
{
    YXCClient padded(QStringLiteral(" \t") + fake.host() + QStringLiteral(" "), false);
    EXPECT_EQ(padded.host(), fake.host());
    EXPECT_TRUE(test::valueOf(padded.fetch<DeviceInfo>(YXCCommand::getDeviceInfo())).modelName);

    struct BadHost {
        const char *host;
        bool readOnly;
    };
    // Most of these hold a character that would change the meaning of the URL, such as a path,
    // query, user or fragment mark. The empty host with read-only set shows the order of checks:
    // the command is a write, yet the error is about the host and not about read-only.
    for (const BadHost &bad : {BadHost{"", false}, BadHost{"", true}, BadHost{"a/b", false},
                               BadHost{"127.0.0.1?x=", false}, BadHost{"u:p@127.0.0.1", false},
                               BadHost{"a#b", false}, BadHost{"127.0.0.1\n", false}}) {
        YXCClient c(QString::fromLatin1(bad.host), bad.readOnly);
        EXPECT_EQ(yxcError(failure(c.send(YXCCommand::setVolume(Zone::main, 1)))),
                  YXCError::invalidHost(QString::fromLatin1(bad.host)))
            << bad.host;
    }
    // The single request came from the padded client; none of the bad hosts added one.
    EXPECT_EQ(fake.requests().size(), 1);
}

struct ErrorCase {
    const char *name;
    // Puts the receiver into its failing state before the client is made.
    std::function<void(FakeReceiver &)> arrange;
    YXCCommand command;
    YXCError expected;
};

TEST_F(ClientFixture, BadRepliesGiveTheirErrors)
{
    const QString status = QStringLiteral("main/getStatus");
    // The same reply is installed for both reads used in the table, so a row can use either one.
    // The body and code are captured by copy because the returned function runs later, after these
    // parameters are gone.
    auto canned = [](QByteArray body, int code = 200) {
        return [body, code](FakeReceiver &f) {
            test::CannedReply reply;
            reply.body = body;
            reply.status = code;
            f.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/main/getStatus"), reply);
            f.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/system/getDeviceInfo"),
                             reply);
        };
    };
    // The first row has a perfectly good body with status 500 and shows that the HTTP status is
    // judged before the body. In the rows about unreadable replies the error names the command and
    // the field at fault, so a rename of a field shows up here.
    const ErrorCase cases[] = {
        {"http 500 whatever the body", canned(R"({"response_code":0,"power":"on"})", 500),
         YXCCommand::getStatus(Zone::main), YXCError::http(500)},
        {"http 503", [](FakeReceiver &f) { f.failWithHttpStatus(503); },
         YXCCommand::setInput(Zone::main, QStringLiteral("x")), YXCError::http(503)},
        {"response code", [](FakeReceiver &f) { f.failWithResponseCode(4); },
         YXCCommand::setInput(Zone::main, QStringLiteral("x")),
         YXCError::responseCode(4, QStringLiteral("main/setInput"))},
        {"empty body", canned(""), YXCCommand::getStatus(Zone::main),
         YXCError::unreadable(status, QStringLiteral("invalid JSON at ''"))},
        {"garbage", canned("\x01\xff<html>"), YXCCommand::getStatus(Zone::main),
         YXCError::unreadable(status, QStringLiteral("invalid JSON at ''"))},
        {"no response code", canned(R"({"power":"on"})"), YXCCommand::getStatus(Zone::main),
         YXCError::unreadable(status, QStringLiteral("missing 'response_code'"))},
        {"status without power", canned(R"({"response_code":0,"volume":3})"),
         YXCCommand::getStatus(Zone::main),
         YXCError::unreadable(status, QStringLiteral("missing 'power'"))},
        {"wrong type", canned(R"({"response_code":0,"power":"on","volume":"12"})"),
         YXCCommand::getStatus(Zone::main),
         YXCError::unreadable(status, QStringLiteral("invalid 'volume'"))},
        {"device info without model", canned(R"({"response_code":0,"device_id":"X"})"),
         YXCCommand::getDeviceInfo(),
         YXCError::unreadable(QStringLiteral("system/getDeviceInfo"),
                              QStringLiteral("missing 'model_name'"))},
    };
    for (const auto &c : cases) {
        // Each row gets its own receiver, because an arranged failure would otherwise carry over
        // into the next row.
        FakeReceiver receiver(realdata("RX-A2070"));
        ASSERT_TRUE(receiver.listen());
        c.arrange(receiver);
        YXCClient client(receiver.host(), false);
        // The type fetched has to match the command: a missing model name is noticed when the
        // reply is read as device information, not when it is read as a zone status.
        std::exception_ptr error = c.command.isWrite()
            ? failure(client.send(c.command))
            : (c.command.kind() == YXCCommand::Kind::getDeviceInfo
                   ? failure(client.fetch<DeviceInfo>(c.command))
                   : failure(client.fetch<ZoneStatus>(c.command)));
        EXPECT_EQ(yxcError(error), c.expected) << c.name;
    }
}

TEST_F(ClientFixture, StatusWithOnlyPowerIsAccepted)
{
    test::CannedReply reply;
    reply.body = R"({"response_code":0,"power":"standby"})";
    fake.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/main/getStatus"), reply);
    YXCClient c = client();
    // Apart from the response code, power is the one field a status must have; the others stay
    // empty and the comparison checks that they do.
    ZoneStatus expected;
    expected.responseCode = 0;
    expected.power = QStringLiteral("standby");
    EXPECT_EQ(test::valueOf(c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main))), expected);
}

// A caller on another thread may drop its client as soon as the call has started: the request
// moves to the main thread and completes there without touching the dropped client.
TEST_F(ClientFixture, ClientDroppedByAnOffThreadCallerStillCompletesItsRequest)
{
    // Qt ties a network access manager to the thread that creates it. Making it here keeps the
    // worker thread from becoming its owner.
    QNetworkAccessManager *session = sharedReceiverSession(); // made on the main thread
    const QString host = fake.host();
    // The tasks are kept outside the thread's function so that they outlive both the thread and
    // the client.
    std::optional<QCoro::Task<DeviceInfo>> info;
    std::optional<QCoro::Task<void>> subscription;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        // The client is destroyed when this function returns. The main thread is blocked in wait()
        // until then and runs no event loop, so neither request can have completed by that time.
        auto c = std::make_unique<YXCClient>(host, false, session);
        info.emplace(c->fetch<DeviceInfo>(YXCCommand::getDeviceInfo()));
        subscription.emplace(c->subscribe(41100));
    }));
    caller->start();
    ASSERT_TRUE(caller->wait(5000));
    EXPECT_TRUE(test::valueOf(std::move(*info)).modelName);
    test::valueOf(std::move(*subscription));
    EXPECT_EQ(fake.registeredPort(), 41100);
}

TEST_F(ClientFixture, NoMoreRequestsThanItsBoundAreOnTheWireAtOnce)
{
    // A slow receiver and a burst of commands: those beyond the bound wait their turn, and
    // every one is answered.
    fake.setDelay(std::chrono::milliseconds(300));
    YXCClient c = client();
    std::vector<QCoro::Task<void>> commands;
    // Commands for ten different settings (one setting's commands go one after another).
    for (Zone zone : {Zone::main, Zone::zone2}) {
        commands.push_back(c.send(YXCCommand::setVolume(zone, 40)));
        commands.push_back(c.send(YXCCommand::setMute(zone, true)));
        commands.push_back(c.send(YXCCommand::setPower(zone, PowerState::on)));
        commands.push_back(c.send(YXCCommand::setInput(zone, QStringLiteral("hdmi2"))));
        commands.push_back(c.send(YXCCommand::setSoundProgram(zone, QStringLiteral("straight"))));
    }
    // A condition that stays false turns this into a pause that keeps the event loop running. It
    // must stay well under the 300 ms delay, or the first replies would free turns before the
    // counts below are taken.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(fake.connectionCount(), kMaxReceiverRequestsInFlight);
    EXPECT_EQ(c.requestSlots().waiting(), 10 - kMaxReceiverRequestsInFlight);
    for (auto &command : commands)
        EXPECT_FALSE(failure(std::move(command)));
    // Ten commands end up as ten connections, so the count of connections taken during the pause
    // was also the count of requests on the wire.
    EXPECT_EQ(fake.connectionCount(), 10);
}

// The commands of the requests that reached the receiver, in order.
QStringList arrivals(const FakeReceiver &fake, qsizetype from = 0)
{
    QStringList commands;
    for (qsizetype i = from; i < fake.requests().size(); ++i)
        commands << fake.requests()[i].command();
    return commands;
}

// Gives a command the same task type as a read, so both can wait in one list in the order they
// were made. The client is taken by value so that the coroutine owns it while suspended; copies
// share one queue, as the count of waiting requests in the next test shows.
QCoro::Task<QByteArray> sendOnly(YXCClient client, YXCCommand command)
{
    co_await client.send(command);
    co_return QByteArray();
}

TEST_F(ClientFixture, CommandsGoAheadOfWaitingReadsAndKeepTheirOrder)
{
    // Four slow reads hold every turn and end one after another; meanwhile reads and commands
    // queue up, mixed.
    const QStringList holders{QStringLiteral("main/getStatus"), QStringLiteral("zone2/getStatus"),
                              QStringLiteral("netusb/getPlayInfo"), QStringLiteral("system/getNetworkStatus")};
    // The replies come after 300, 600, 900 and 1200 ms, so turns come free one at a time and the
    // order of the waiting requests can be seen in the arrivals.
    for (int i = 0; i < holders.size(); ++i)
        fake.setDelay(holders[i], std::chrono::milliseconds(300 * (i + 1)));
    YXCClient c = client();
    std::vector<QCoro::Task<QByteArray>> requests;
    for (const YXCCommand &read : {YXCCommand::getStatus(Zone::main), YXCCommand::getStatus(Zone::zone2),
                                   YXCCommand::getPlayInfo(), YXCCommand::getNetworkStatus()})
        requests.push_back(c.fetchData(read));
    // The tasks have begun without being awaited, so the four turns are already taken. If they
    // were not, the requests that follow would go straight out and the order would prove nothing.
    ASSERT_EQ(c.requestSlots().inUse(), kMaxReceiverRequestsInFlight);
    requests.push_back(c.fetchData(YXCCommand::getFeatures()));
    requests.push_back(sendOnly(c, YXCCommand::setMute(Zone::main, true)));
    requests.push_back(c.fetchData(YXCCommand::getDeviceInfo()));
    requests.push_back(sendOnly(c, YXCCommand::setVolume(Zone::main, 100)));
    requests.push_back(sendOnly(c, YXCCommand::setInput(Zone::main, QStringLiteral("hdmi2"))));
    requests.push_back(c.fetchData(YXCCommand::getSignalInfo(Zone::main)));
    // Three reads and three commands are waiting, given in mixed order.
    EXPECT_EQ(c.requestSlots().waiting(), 6);
    for (auto &request : requests)
        EXPECT_FALSE(failure(std::move(request)));
    // The first four arrivals are the slow reads and are skipped. After them come the commands in
    // the order given, then the reads in theirs, although the features read was asked for before
    // any command.
    EXPECT_EQ(arrivals(fake, holders.size()),
              (QStringList{QStringLiteral("main/setMute"), QStringLiteral("main/setVolume"), QStringLiteral("main/setInput"),
                           QStringLiteral("system/getFeatures"), QStringLiteral("system/getDeviceInfo"),
                           QStringLiteral("main/getSignalInfo")}));
}

TEST_F(ClientFixture, AReadJoinsALikeReadWaitingForItsTurnButNeverOneOnTheWire)
{
    fake.setDelay(QStringLiteral("main/getStatus"), std::chrono::milliseconds(400));
    YXCClient c = client();
    std::vector<QCoro::Task<ZoneStatus>> reads;
    for (int i = 0; i < 10; ++i)
        reads.push_back(c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main)));
    // The first four went onto the wire at once, each a request of its own (a reply on its way
    // may tell of a time before a command sent since). The fifth waits for its turn, and the
    // five after it join it.
    EXPECT_EQ(c.requestSlots().inUse(), kMaxReceiverRequestsInFlight);
    EXPECT_EQ(c.requestSlots().waiting(), 1);
    EXPECT_EQ(c.joinableReads(), 1);
    for (auto &read : reads)
        EXPECT_TRUE(test::valueOf(std::move(read)).power);
    // Ten reads cost five requests: four that went out at once, and one that answered the fifth
    // caller and the five who joined it.
    EXPECT_EQ(arrivals(fake).count(QStringLiteral("main/getStatus")), 5);
    // Once the waiting read has gone out, nothing is left to join, so a later read would make a
    // request of its own.
    EXPECT_EQ(c.joinableReads(), 0);

    // A read of another zone, or one with a different query, is not alike.
    fake.clearRequests();
    // With the turns taken, three more reads wait: main, zone 2 and main again. The second main
    // read joins the first across the zone 2 read between them, so main makes one request beyond
    // the first four and zone 2 makes one.
    std::vector<QCoro::Task<QByteArray>> mixed;
    for (int i = 0; i < kMaxReceiverRequestsInFlight; ++i)
        mixed.push_back(c.fetchData(YXCCommand::getStatus(Zone::main)));
    mixed.push_back(c.fetchData(YXCCommand::getStatus(Zone::main)));
    mixed.push_back(c.fetchData(YXCCommand::getStatus(Zone::zone2)));
    mixed.push_back(c.fetchData(YXCCommand::getStatus(Zone::main)));
    for (auto &read : mixed)
        EXPECT_FALSE(failure(std::move(read)));
    EXPECT_EQ(arrivals(fake).count(QStringLiteral("main/getStatus")), kMaxReceiverRequestsInFlight + 1);
    EXPECT_EQ(arrivals(fake).count(QStringLiteral("zone2/getStatus")), 1);
}

TEST_F(ClientFixture, TwoCommandsForOneSettingReachTheReceiverInTheOrderGiven)
{
    // The first volume command is slow to be answered; the second comes 50 ms later. Without
    // waiting for the first, the second would be applied first and the first would win.
    fake.setDelay(QStringLiteral("main/setActualVolume?mode=db&value=-40.0"), std::chrono::milliseconds(600));
    YXCClient c = client();
    auto first = c.send(YXCCommand::setActualVolume(Zone::main, -40.0));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    auto second = c.send(YXCCommand::setActualVolume(Zone::main, -45.0));
    // Another setting does not wait for it.
    auto other = c.send(YXCCommand::setActualVolume(Zone::zone2, -45.0));
    EXPECT_FALSE(failure(std::move(other)));
    // The other zone has been answered while the first command is still held back by its delay,
    // and the second command for main is not on the wire yet.
    EXPECT_EQ(arrivals(fake), (QStringList{QStringLiteral("main/setActualVolume"), QStringLiteral("zone2/setActualVolume")}));
    EXPECT_FALSE(failure(std::move(first)));
    EXPECT_FALSE(failure(std::move(second)));
    const QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
    EXPECT_EQ(status.value(QStringLiteral("actual_volume")).toObject().value(QStringLiteral("value")).toDouble(), -45.0);
    ASSERT_EQ(fake.requests().size(), 3);
    // The third arrival is the second command for main. It came after the 600 ms reply to the
    // first, with 50 ms of slack for timer accuracy.
    EXPECT_GE(fake.requests()[2].time - fake.requests()[0].time, std::chrono::milliseconds(550));
}

// One stream of volume commands for one zone, one every `every`, to a receiver whose answer to
// each takes its own time (the delays are taken in turn); every `keptBack`-th command is kept
// back by its last look as its turn comes (0: none).
struct VolumeStream {
    const char *name;
    int commands;
    std::chrono::milliseconds every;
    std::vector<int> replyMs;
    int keptBack = 0;
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter, so a
// failure shows the stream's name and not raw bytes.
void PrintTo(const VolumeStream &stream, std::ostream *out)
{
    *out << stream.name;
}

// Three outcomes are told apart: answered is true, failure holds the kind of transport error, or
// neither is set because the last look kept the command back.
struct StreamedCommand {
    double dB = 0;
    bool answered = false; // answered OK
    std::optional<TransportError::Kind> failure;
    std::chrono::steady_clock::time_point finished;
};

// Turns the expected failures into data, so that one refused command does not end the collecting
// of the others. The client is a copy owned by the coroutine, which may wait in the queue for a
// long time.
QCoro::Task<StreamedCommand> streamed(YXCClient client, double dB, bool keepBack)
{
    StreamedCommand result;
    result.dB = dB;
    // This runs when the command's turn has come, just before it is written. What it returns is
    // what gets written, and throwing keeps the command off the wire.
    const ReceiverTransport::WriteCheck lastLook = [keepBack](const YXCCommand &command) {
        if (keepBack)
            throw std::runtime_error("kept back");
        return command;
    };
    try {
        co_await client.sendChecked(YXCCommand::setActualVolume(Zone::main, dB), lastLook);
        result.answered = true;
    } catch (const TransportError &error) {
        result.failure = error.kind();
    } catch (const std::runtime_error &) {
    }
    result.finished = std::chrono::steady_clock::now();
    co_return result;
}

// The parameter comes on top of the ordinary fixture, so each stream runs against a new receiver
// with an empty record.
class VolumeStreams : public ClientFixture, public ::testing::WithParamInterface<VolumeStream> {};

TEST_P(VolumeStreams, OneCommandOfASettingOnTheWireAtOnceAndTheLastAnsweredOneHolds)
{
    // Commands come faster than the receiver answers: many wait for the one before them, and
    // some give up (busy), are kept back or go unanswered past the time limit while the one
    // before is still unanswered. Whatever they do, the next command goes out only once the one
    // before is off the wire (answered, however late), so the receiver ends at the value of the
    // last command answered OK, or of a later one whose caller heard it may take effect.
    const VolumeStream &stream = GetParam();
    YXCClient c = client();
    std::vector<QCoro::Task<StreamedCommand>> sends;
    for (int i = 0; i < stream.commands; ++i) {
        // Each command has a value of its own, from -60.0 upwards in steps of 0.5, and is
        // recognised by it later. Half steps are exact in binary, so a value read back from the
        // query compares equal in the set.
        const double dB = -60.0 + 0.5 * i;
        const int delay = stream.replyMs[std::size_t(i) % stream.replyMs.size()];
        // The delay is looked up by the query text, so the value has to be formatted just as the
        // client writes it.
        fake.setDelay(QStringLiteral("main/setActualVolume?mode=db&value=") + YXCCommand::formatDB(dB),
                      std::chrono::milliseconds(delay));
        // With keptBack at 3, the commands with index 2, 5, 8 and so on are kept back.
        const bool keepBack = stream.keptBack > 0 && i % stream.keptBack == stream.keptBack - 1;
        sends.push_back(streamed(c, dB, keepBack));
        test::waitUntil([] { return false; }, stream.every);
    }
    std::vector<StreamedCommand> results;
    for (auto &send : sends)
        results.push_back(test::valueOf(std::move(send)));

    const QString command = QStringLiteral("main/setActualVolume");
    // Each pair returned is a breach of the rule: the later command went out before the earlier
    // one had been answered. Both values are reported so that the place in the stream can be
    // found.
    for (const auto &[earlier, later] : fake.overlapping(command))
        ADD_FAILURE() << earlier.queryValue(QStringLiteral("value")).toStdString() << " dB was still unanswered when "
                      << later.queryValue(QStringLiteral("value")).toStdString() << " dB went out";
    QSet<double> received;
    for (const test::RecordedRequest &request : fake.requests()) {
        if (request.command() == command)
            received.insert(request.queryValue(QStringLiteral("value")).toDouble());
    }
    // The last command the receiver took: answered OK, or sent and told it may take effect.
    // Commands of the setting reach the receiver in the order given, so it holds the value of
    // the last such command given.
    const StreamedCommand *lastTaken = nullptr;
    int gaveUp = 0;
    for (const StreamedCommand &result : results) {
        // Unanswered differs from busy: the command was written and may still be carried out, so
        // it counts as taken. Busy means it was given up before it was written.
        const bool mayTakeEffect = result.failure == TransportError::Kind::unanswered;
        if (result.answered || mayTakeEffect) {
            EXPECT_TRUE(received.contains(result.dB)) << result.dB;
            lastTaken = &result;
        } else {
            // A command whose caller was told that it was not sent, or that was kept back, must
            // not appear at the receiver.
            EXPECT_FALSE(received.contains(result.dB)) << result.dB << " dB reached the receiver but was not sent";
        }
        gaveUp += result.failure == TransportError::Kind::busy ? 1 : 0;
    }
    // Without a command that gave up, the stream would not have been fast enough to test the
    // waiting, and the other checks would pass too easily.
    EXPECT_GT(gaveUp, 0) << "the stream should make commands give up waiting";
    ASSERT_TRUE(lastTaken);
    // Wait for what is still on the wire to be carried out.
    test::waitUntil([&] { return std::all_of(fake.requests().begin(), fake.requests().end(),
                                             [](const test::RecordedRequest &r) { return r.ended.has_value(); }); },
                    std::chrono::seconds(10));
    const QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
    EXPECT_EQ(status.value(QStringLiteral("actual_volume")).toObject().value(QStringLiteral("value")).toDouble(),
              lastTaken->dB);
}

// The first stream offers a command every 150 ms while a reply takes 971 ms on average, so a
// backlog is certain. In the third, one reply of 5000 ms goes past the time limit. GoogleTest
// accepts letters, digits and underscores in these names, so they are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    SlowReceivers, VolumeStreams,
    ::testing::Values(
        VolumeStream{"RepliesOfAThirdToNearlyTwoSeconds", 24, std::chrono::milliseconds(150),
                     {300, 1800, 700, 1200, 400, 1500, 900}},
        VolumeStream{"SlowRepliesAndCommandsKeptBackAtTheirTurn", 18, std::chrono::milliseconds(150),
                     {900, 300, 1400}, 3},
        VolumeStream{"OneReplyLaterThanTheTimeLimit", 16, std::chrono::milliseconds(200),
                     {400, 300, 5000, 300, 600, 300, 300, 300, 300, 300}},
        VolumeStream{"RepliesOfFiveToSevenSeconds", 16, std::chrono::milliseconds(250),
                     {300, 5000, 400, 300, 6500, 300, 7000, 300}}),
    [](const ::testing::TestParamInfo<VolumeStream> &info) { return std::string(info.param.name); });

TEST_F(ClientFixture, ACommandAnsweredLateKeepsItsSettingsTurnUntilTheReceiverAnswersIt)
{
    // -40 dB is answered after 6 s: its caller hears at the time limit that it was sent. A raw
    // volume step for the same zone (the same setting) waits its turn meanwhile and is not
    // sent; a command given after the time limit goes out once -40 dB is answered.
    fake.setDelay(QStringLiteral("main/setActualVolume?mode=db&value=-40.0"), std::chrono::milliseconds(6000));
    YXCClient c = client();
    QElapsedTimer timer;
    timer.start();
    auto late = c.send(YXCCommand::setActualVolume(Zone::main, -40.0));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    // This command waits behind the unanswered one although it has another path, and gives up
    // while the first is still within its own time limit.
    const auto refused = transportError(failure(c.send(YXCCommand::setVolume(Zone::main, 60))));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), TransportError::Kind::busy);
    const auto told = transportError(failure(std::move(late)));
    // Taken right after the first command ends, before the checks, so that it measures the time
    // limit alone.
    const qint64 toldAfter = timer.elapsed();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->kind(), TransportError::Kind::unanswered);
    EXPECT_EQ(QString::fromUtf8(told->what()),
              QStringLiteral("The receiver did not answer in time; the command was sent and may still take effect."));
    EXPECT_GE(toldAfter, kReceiverRequestTimeout.count() - 100);
    EXPECT_LT(toldAfter, kReceiverRequestTimeout.count() + 900);
    // The next command is given about 4.5 s after the start. By then the caller of -40 dB has been
    // told, and 1.5 s remain until the reply, short enough for the new command to wait through.
    // The one given at 0.1 s would have had to wait 5.9 s.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(4500 - timer.elapsed()));
    EXPECT_FALSE(failure(c.send(YXCCommand::setActualVolume(Zone::main, -45.0))));
    // Success before 6000 ms would mean that the command had overtaken the one still unanswered.
    EXPECT_GE(timer.elapsed(), 6000);
    // Two arrivals, both in dB: the raw volume step that was refused as busy did not reach the
    // receiver.
    EXPECT_EQ(arrivals(fake), QStringList(2, QStringLiteral("main/setActualVolume")));
    EXPECT_TRUE(fake.overlapping(QStringLiteral("main/setActualVolume"), std::chrono::milliseconds(0)).isEmpty());
    const QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
    EXPECT_EQ(status.value(QStringLiteral("actual_volume")).toObject().value(QStringLiteral("value")).toDouble(), -45.0);
}

// The two commands have different paths but change the same thing, so the queue must group them by
// what they set and not by path.
TEST_F(ClientFixture, BothFormsOfAZonesVolumeAreOneSetting)
{
    // The computer-audio watch sends raw steps, the knob and the API dB values: the second
    // waits for the first to be answered.
    fake.setDelay(QStringLiteral("main/setVolume"), std::chrono::milliseconds(600));
    YXCClient c = client();
    auto raw = c.send(YXCCommand::setVolume(Zone::main, 60));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    auto dB = c.send(YXCCommand::setActualVolume(Zone::main, -45.0));
    EXPECT_FALSE(failure(std::move(raw)));
    EXPECT_FALSE(failure(std::move(dB)));
    ASSERT_EQ(fake.requests().size(), 2);
    // The delay is on the raw command, so the gap between the arrivals shows that the dB command
    // waited for its 600 ms reply.
    EXPECT_GE(fake.requests()[1].time - fake.requests()[0].time, std::chrono::milliseconds(550));
    const QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
    EXPECT_EQ(status.value(QStringLiteral("actual_volume")).toObject().value(QStringLiteral("value")).toDouble(), -45.0);
}

TEST_F(ClientFixture, AReadThatWaitedLongGoesBeforeLaterCommands)
{
    // A slow receiver under a stream of commands (one every 150 ms, each answered in 1 s, as
    // a knob dragged across it makes): a status read waits its turn behind those before it,
    // but not behind those that keep coming, and is answered within its bound.
    fake.setDelay(std::chrono::milliseconds(1000));
    YXCClient c = client();
    std::vector<QCoro::Task<void>> commands;
    // Twelve settings in turn: each one's command is answered before the next for it comes.
    const std::function<YXCCommand(Zone)> settings[] = {
        [](Zone z) { return YXCCommand::setInput(z, QStringLiteral("hdmi2")); },
        [](Zone z) { return YXCCommand::setSoundProgram(z, QStringLiteral("straight")); },
        [](Zone z) { return YXCCommand::setMute(z, true); },
        [](Zone z) { return YXCCommand::setPower(z, PowerState::on); },
        [](Zone z) { return YXCCommand::setVolume(z, 40); },
        [](Zone z) { return YXCCommand::setExtraBass(z, true); },
    };
    std::optional<QCoro::Task<QByteArray>> read;
    QElapsedTimer timer;
    for (int i = 0; i < 24; ++i) {
        const Zone zone = i % 2 ? Zone::zone2 : Zone::main;
        // The zone changes with each command and the setting with every second one, so i = 0 to 11
        // goes through all twelve pairs.
        commands.push_back(c.send(settings[(i / 2) % 6](zone)));
        // Seven commands have been given by now and more follow. They come at about 6.7 a second
        // while four turns of 1 s serve four a second, so a read that let all commands pass would
        // wait until the stream ended.
        if (i == 6) {
            read = c.fetchData(YXCCommand::getStatus(Zone::main));
            timer.start();
        }
        test::waitUntil([] { return false; }, std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(read);
    EXPECT_FALSE(failure(std::move(*read)));
    // The longest permitted time is the wait for a turn plus the time limit of the request itself.
    EXPECT_LT(timer.elapsed(), kReceiverTurnWait.count() + kReceiverRequestTimeout.count());
    const QStringList order = arrivals(fake);
    const qsizetype readAt = order.indexOf(QStringLiteral("main/getStatus"));
    ASSERT_GE(readAt, 0);
    // The read has to arrive before the tail of the stream, where it would be if all 24 commands
    // went first.
    EXPECT_LT(readAt, 20) << order.join(QLatin1Char(' ')).toStdString();
    // The results do not matter here, since some commands may give up in the backlog. The tasks
    // are still run to their end so that none is left over when the test's objects go away.
    for (auto &command : commands)
        failure(std::move(command));
}

TEST_F(ClientFixture, TheGuardLooksAtEveryRequestAsItIsWritten)
{
    // Four slow reads hold every turn; a read, five like reads that join it, a zone-2 read and
    // a registration wait. The guard refuses all but the device information by the time they
    // get their turn: none reaches the receiver, and the joined reads share the one refusal.
    fake.setDelay(QStringLiteral("netusb/getPlayInfo"), std::chrono::milliseconds(400));
    YXCClient c = client();
    // Stays false while the first four reads go out and is switched on once the rest are waiting.
    // The refusals thus show that the guard is asked when a request is written, not when it is
    // queued.
    bool refusing = false;
    QStringList looked;
    // A registration and a plain read of the device information have the same path, so the flag is
    // what tells them apart. Throwing refuses the request. The guard refers to local variables, so
    // the requests have to end before this test does.
    c.setLeaveGuard([&](const YXCCommand &command, bool registration) {
        looked << command.path() + (registration ? QStringLiteral("+registration") : QString());
        if (refusing && !(command.kind() == YXCCommand::Kind::getDeviceInfo && !registration))
            throw std::runtime_error("refused");
    });
    std::vector<QCoro::Task<QByteArray>> holders;
    for (int i = 0; i < kMaxReceiverRequestsInFlight; ++i)
        holders.push_back(c.fetchData(YXCCommand::getPlayInfo()));
    std::vector<QCoro::Task<QByteArray>> waiting;
    for (int i = 0; i < 6; ++i)
        waiting.push_back(c.fetchData(YXCCommand::getStatus(Zone::main)));
    waiting.push_back(c.fetchData(YXCCommand::getStatus(Zone::zone2)));
    auto registration = c.subscribe(41100);
    waiting.push_back(c.fetchData(YXCCommand::getDeviceInfo()));
    refusing = true;
    for (auto &holder : holders)
        EXPECT_FALSE(failure(std::move(holder)));
    // Entries 0 to 5 are the like reads that share one request, and 6 is the read of zone 2. Entry
    // 7, the device information, is the one the guard lets through.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(failure(std::move(waiting[i]))) << i;
    EXPECT_TRUE(failure(std::move(registration)));
    EXPECT_FALSE(failure(std::move(waiting[7])));
    EXPECT_EQ(arrivals(fake, kMaxReceiverRequestsInFlight), QStringList{QStringLiteral("system/getDeviceInfo")});
    // The refused registration also left the receiver without a port, so no events would be sent
    // to this client.
    EXPECT_FALSE(fake.registeredPort().has_value());
    EXPECT_EQ(looked.count(QStringLiteral("main/getStatus")), 1); // one look for the joined reads
    EXPECT_TRUE(looked.contains(QStringLiteral("system/getDeviceInfo+registration")));
}

TEST_F(ClientFixture, TheTimeLimitCountsFromWritingAndTheWaitForATurnHasItsOwnBound)
{
    // Four reads hold every turn for 2.5 s; a fifth request then takes 2 s to be answered.
    fake.setDelay(QStringLiteral("main/getStatus"), std::chrono::milliseconds(2500));
    fake.setDelay(QStringLiteral("system/getFeatures"), std::chrono::milliseconds(2000));
    YXCClient c = client();
    QElapsedTimer timer;
    timer.start();
    std::vector<QCoro::Task<QByteArray>> holders;
    for (int i = 0; i < kMaxReceiverRequestsInFlight; ++i)
        holders.push_back(c.fetchData(YXCCommand::getStatus(Zone::main)));
    // It waits about 2.5 s for a turn and then 2 s for its reply. Counted from the call, that is
    // 4.5 s and past the limit; counted from writing, it is 2 s.
    auto late = c.fetch<Features>(YXCCommand::getFeatures());
    EXPECT_FALSE(test::valueOf(std::move(late)).zones().isEmpty());
    EXPECT_GE(timer.elapsed(), 4000); // more than the time limit since the call, well within it since writing
    for (auto &holder : holders)
        EXPECT_FALSE(failure(std::move(holder)));

    // A receiver that answers nothing: the turns stay taken until the time limit, and a
    // request waiting for one gives up first, unsent, with its own sentence.
    fake.clearRequests();
    fake.setHang(true);
    // The finished tasks are replaced by new ones, which take the four turns again.
    for (auto &holder : holders)
        holder = c.fetchData(YXCCommand::getStatus(Zone::main));
    timer.restart();
    auto error = transportError(failure(c.send(YXCCommand::setMute(Zone::main, true))));
    const qint64 waited = timer.elapsed();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TransportError::Kind::busy);
    EXPECT_EQ(QString::fromUtf8(error->what()), QStringLiteral("The receiver is busy, so the request was not sent."));
    EXPECT_GE(waited, kReceiverTurnWait.count() - 100);
    // The wait for a turn is shorter than the time limit of a request, so the command gives up
    // before the silent reads do.
    EXPECT_LT(waited, kReceiverRequestTimeout.count());
    // A read that got no answer ends as timedOut, while a command that was sent ends as
    // unanswered, because just the command may still change something.
    for (auto &holder : holders)
        EXPECT_EQ(transportError(failure(std::move(holder)))->kind(), TransportError::Kind::timedOut);
    // The mute command is absent, which bears out the sentence its caller was given.
    EXPECT_EQ(arrivals(fake), QStringList(kMaxReceiverRequestsInFlight, QStringLiteral("main/getStatus")));
}

TEST(YXCClientNetworkTest, RefusedConnectionIsATransportError)
{
    quint16 closedPort = 0;
    {
        // The probe obtains a port that was free and closes it when this block ends, so a
        // connection to it is refused. It gets no captured data, since nothing is asked of it.
        FakeReceiver probe{QString()};
        ASSERT_TRUE(probe.listen());
        closedPort = probe.port();
    }
    YXCClient c(QStringLiteral("127.0.0.1:") + QString::number(closedPort), false);
    auto error = transportError(failure(c.fetch<DeviceInfo>(YXCCommand::getDeviceInfo())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TransportError::Kind::cannotConnect);
}

// A silent receiver and one that drips its reply both end in a time-out at 4 s.
TEST(YXCClientNetworkTest, SilentAndDrippingReceiversTimeOutAtFourSeconds)
{
    FakeReceiver silent(realdata("RX-A2070"));
    ASSERT_TRUE(silent.listen());
    silent.setHang(true);
    FakeReceiver dripping(realdata("RX-A2070"));
    ASSERT_TRUE(dripping.listen());
    test::CannedReply drip;
    drip.body = R"({"response_code":0,"power":"on"})";
    // A piece arrives every 500 ms, far more often than the limit. The request still has to time
    // out, so arriving data must not extend the time.
    drip.chunkInterval = std::chrono::milliseconds(500);
    dripping.setCannedReply(QStringLiteral("/YamahaExtendedControl/v1/main/getStatus"), drip);

    // Both requests run side by side, so the two time-outs together take about 4 s and one
    // measurement covers both.
    YXCClient a(silent.host(), false), b(dripping.host(), false);
    QElapsedTimer timer;
    timer.start();
    auto first = a.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main));
    auto second = b.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main));
    auto e1 = transportError(failure(std::move(first)));
    auto e2 = transportError(failure(std::move(second)));
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(e1->kind(), TransportError::Kind::timedOut);
    EXPECT_EQ(e2->kind(), TransportError::Kind::timedOut);
    EXPECT_EQ(QString::fromUtf8(e1->what()), QStringLiteral("The request timed out."));
    EXPECT_GE(elapsed, 3900);
    EXPECT_LT(elapsed, 4900);
}

// Every captured reply is read or refused with a receiver error; nothing hangs or crashes.
TEST(YXCClientRealDataTest, EveryCapturedReplyReadsOrIsRefusedCleanly)
{
    const QDir root(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc"));
    int read = 0;
    for (const QString &model : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // This folder is left out of the models that are replayed.
        if (model == QLatin1String("upnp"))
            continue;
        FakeReceiver fake(root.filePath(model));
        ASSERT_TRUE(fake.listen());
        YXCClient c(fake.host(), true);
        // Each function awaits its fetch and drops the value, which gives eight different reads
        // one task type. A lambda's captures live in the lambda and not in the coroutine it
        // starts, so this array has to outlive the running tasks; with temporary lambdas the
        // reference to the client would be lost.
        const std::function<QCoro::Task<void>()> fetches[] = {
            [&c]() -> QCoro::Task<void> { co_await c.fetch<DeviceInfo>(YXCCommand::getDeviceInfo()); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<Features>(YXCCommand::getFeatures()); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<NameText>(YXCCommand::getNameText()); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<PlayInfo>(YXCCommand::getPlayInfo()); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<NetworkStatus>(YXCCommand::getNetworkStatus()); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main)); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::zone2)); },
            [&c]() -> QCoro::Task<void> { co_await c.fetch<SignalInfo>(YXCCommand::getSignalInfo(Zone::main)); },
        };
        for (const auto &fetch : fetches) {
            std::exception_ptr error = failure(fetch());
            // A reply that cannot be read must end as a receiver error. A time-out or another
            // transport error gives no such value and fails the check.
            if (!error)
                ++read;
            else
                EXPECT_TRUE(yxcError(error)) << model.toStdString();
        }
        // Device info and main status are there for every model.
        EXPECT_TRUE(test::valueOf(c.fetch<DeviceInfo>(YXCCommand::getDeviceInfo())).modelName);
        EXPECT_TRUE(test::valueOf(c.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main))).power);
    }
    // Guards against passing with nothing proved, for instance when the folder is empty or nearly
    // every reply is refused.
    EXPECT_GT(read, 20);
}

QByteArray pngBytes(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // A new image has undefined pixels, so it is filled before it is saved.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(YXCClientArtTest, ArtworkURLFollowsTheAlbumArtValue)
{
    // No request is made here. A path is resolved against the host with or without its leading
    // slash, a full address is kept as it is, and an empty value gives no address.
    YXCClient c(QStringLiteral("192.0.2.7"), false);
    EXPECT_EQ(c.artworkURL(QStringLiteral("/YamahaRemoteControl/AlbumART/a.jpg")),
              QUrl(QStringLiteral("http://192.0.2.7/YamahaRemoteControl/AlbumART/a.jpg")));
    EXPECT_EQ(c.artworkURL(QStringLiteral("AlbumART/a.jpg")),
              QUrl(QStringLiteral("http://192.0.2.7/AlbumART/a.jpg")));
    EXPECT_EQ(c.artworkURL(QStringLiteral("https://cdn.example/x.jpg")),
              QUrl(QStringLiteral("https://cdn.example/x.jpg")));
    EXPECT_FALSE(c.artworkURL(QString()));
}

TEST(YXCClientArtTest, LoadsImagesAndGivesNothingForOthersOrOversizedBodies)
{
    FakeReceiver fake(realdata("RX-A2070"));
    ASSERT_TRUE(fake.listen());
    // The content type says PNG for the error page too, so what is refused there is refused for
    // its status or its content and not for the declared type.
    auto serve = [&fake](const char *path, QByteArray body, int status = 200) {
        test::CannedReply reply;
        reply.body = std::move(body);
        reply.status = status;
        reply.contentType = "image/png";
        fake.setCannedReply(QLatin1String(path), reply);
    };
    serve("/art.png", pngBytes(8));
    serve("/error.png", "<html>no</html>", 404);
    // Content that starts like an image but is larger than the cap.
    serve("/huge.png", pngBytes(8) + QByteArray(kMaxAlbumArtBytes, '\0'));
    YXCClient c(fake.host(), true); // read-only does not matter for art

    auto art = test::valueOf(c.albumArt(QStringLiteral("/art.png")));
    ASSERT_TRUE(art);
    EXPECT_EQ(art->size(), QSize(8, 8));
    EXPECT_TRUE(test::valueOf(c.albumArt(QStringLiteral("art.png"))));
    // Failed or oversized art is an empty value and not an exception; valueOf would rethrow one.
    EXPECT_FALSE(test::valueOf(c.albumArt(QStringLiteral("/error.png"))));
    EXPECT_FALSE(test::valueOf(c.albumArt(QStringLiteral("/huge.png"))));
    const auto before = fake.requests().size();
    EXPECT_FALSE(test::valueOf(c.albumArt(QString())));
    // An empty art path is settled without asking the receiver, so the count does not move.
    EXPECT_EQ(fake.requests().size(), before);

    // Art moved to another server (another origin) is followed there.
    FakeReceiver elsewhere{QString()};
    ASSERT_TRUE(elsewhere.listen());
    test::CannedReply movedArt;
    // The moved image is 4 by 4, unlike the 8 by 8 one served above, so its size proves which
    // server it came from.
    movedArt.body = pngBytes(4);
    movedArt.contentType = "image/png";
    elsewhere.setCannedReply(QStringLiteral("/moved.png"), movedArt);
    test::CannedReply moved;
    moved.status = 301;
    moved.contentType = "text/html";
    // The address is absolute and names the other server's port. The same machine with another
    // port is already another origin.
    moved.extraHeaders = {"Location: http://" + elsewhere.host().toLatin1() + "/moved.png"};
    fake.setCannedReply(QStringLiteral("/old.png"), moved);
    auto followed = test::valueOf(c.albumArt(QStringLiteral("/old.png")));
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->size(), QSize(4, 4));
}

} // namespace
} // namespace tw
