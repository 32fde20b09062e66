// Callers of the real program against a slow receiver: a stream of volume calls on the session
// bus never puts two commands for one setting on the wire at once and leaves the receiver at
// the last one answered; a caller hears back as soon as its command is answered, whatever the
// status read after it does; and callers still waiting when the program quits get a reply
// telling whether their command was sent. The real program on a private session bus (with a
// Secret Service for the API's token), curl, gdbus and tonewickctl as the callers, a fake
// receiver on loopback.
#include "tests/automation/AppUnderTest.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

const QString kVolumeCommand = QStringLiteral("main/setActualVolume");

class SlowReceiverCallers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (builtProgram(QStringLiteral("tonewick")).isEmpty())
            GTEST_SKIP() << "build tonewick first";
        ASSERT_TRUE(receiver.listen());
        ASSERT_TRUE(bus.start());
        ASSERT_TRUE(bus.startSecretService());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        base = app.startWithAPI({}, {{QStringLiteral("receiverHost"), receiver.host()},
                                     {QStringLiteral("receiverDeviceID"), QStringLiteral("00A0DE1928A1")},
                                     {QStringLiteral("maxVolumeDB"), QStringLiteral("-20")}});
        ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
        QByteArray complaint;
        token = storedAPIToken(app.environment(), &complaint);
        ASSERT_FALSE(token.isEmpty()) << "no token in the Secret Service: " << complaint.toStdString();
        ASSERT_TRUE(waitUntil([&] { return receiver.registeredPort().has_value(); }, 15s)) << app.log().toStdString();
    }

    // A call as a user's script makes it: `timeout 10 gdbus call ... SetVolume -- <db> main`.
    std::unique_ptr<QProcess> busSetVolume(double db) { return startBusSetVolume(app.environment(), db); }

    std::unique_ptr<QProcess> apiSetVolume(double db)
    {
        return startCurl({QStringLiteral("POST"), base + QStringLiteral("/volume"),
                          QStringLiteral("{\"db\": %1}").arg(db).toUtf8()},
                         token, 10);
    }

    std::unique_ptr<QProcess> apiStep(const char *direction)
    {
        return startCurl({QStringLiteral("POST"), base + QStringLiteral("/volume"),
                          QByteArray("{\"step\": \"") + direction + "\"}"},
                         token, 15);
    }

    static bool ended(const std::unique_ptr<QProcess> &caller) { return caller->state() == QProcess::NotRunning; }

    double receiverVolume() const { return receiver.mainVolumeDB(); }

    FakeReceiver receiver{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A")};
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    QString base;
    QString token;
};

TEST_F(SlowReceiverCallers, AVolumeStreamOnTheBusKeepsOneCommandOnTheWireAndEndsAtTheLastAnswered)
{
    if (IsSkipped())
        return;
    // One call every 0.15 s; the receiver takes 0.3 to 1.8 s for each volume, so calls give up
    // waiting for the one before them while it is still unanswered.
    const int replyMs[] = {300, 1800, 700, 1200, 400, 1500, 900, 1100};
    struct Call {
        double db;
        std::unique_ptr<QProcess> caller;
    };
    std::vector<Call> calls;
    for (int i = 0; i < 30; ++i) {
        const double db = -60.0 + 0.5 * i;
        receiver.setDelay(kVolumeCommand + QStringLiteral("?mode=db&value=") + QString::number(db, 'f', 1),
                          std::chrono::milliseconds(replyMs[i % 8]));
        calls.push_back({db, busSetVolume(db)});
        waitUntil([] { return false; }, 150ms);
    }
    for (Call &call : calls)
        ASSERT_TRUE(waitUntil([&] { return ended(call.caller); }, 20s));
    // Whatever is still on its way arrives.
    waitUntil([] { return false; }, 3s);

    for (const auto &[earlier, later] : receiver.overlapping(kVolumeCommand))
        ADD_FAILURE() << earlier.queryValue(QStringLiteral("value")).toStdString() << " dB was still unanswered when "
                      << later.queryValue(QStringLiteral("value")).toStdString() << " dB went out";
    // The receiver holds the volume of the last command answered OK to its caller.
    std::optional<RecordedRequest> lastAnswered;
    int answered = 0;
    for (const Call &call : calls) {
        if (call.caller->exitCode() != 0)
            continue;
        ++answered;
        for (const RecordedRequest &request : receiver.requests()) {
            if (request.command() != kVolumeCommand
                || request.queryValue(QStringLiteral("value")).toDouble() != call.db)
                continue;
            EXPECT_TRUE(request.ended.has_value());
            if (!lastAnswered || request.ended > lastAnswered->ended)
                lastAnswered = request;
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_LT(answered, int(calls.size())) << "the stream should make calls give up";
    ASSERT_TRUE(lastAnswered) << app.log().toStdString();
    EXPECT_EQ(receiverVolume(), lastAnswered->queryValue(QStringLiteral("value")).toDouble());
}

TEST_F(SlowReceiverCallers, ACallerHearsBackOnceItsCommandIsAnsweredNotAfterTheStatusRead)
{
    if (IsSkipped())
        return;
    // Volume is answered at once; every status read (the read-back after a command, the
    // polls) takes 3.5 s.
    receiver.setDelay(QStringLiteral("main/getStatus"), 3500ms);
    const struct {
        const char *caller;
        std::function<std::unique_ptr<QProcess>(double)> start;
    } callers[] = {
        {"the API", [&](double db) { return apiSetVolume(db); }},
        {"tonewickctl",
         [&](double db) {
             auto ctl = std::make_unique<QProcess>();
             ctl->setProcessEnvironment(app.environment());
             ctl->start(builtProgram(QStringLiteral("tonewickctl")),
                        {QStringLiteral("volume"), QString::number(db, 'f', 1)});
             return ctl;
         }},
        {"the session bus", [&](double db) { return busSetVolume(db); }},
    };
    double db = -50.0;
    for (const auto &caller : callers) {
        db += 1.0;
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> call = caller.start(db);
        ASSERT_TRUE(waitUntil([&] { return ended(call); }, 15s)) << caller.caller;
        const qint64 waited = timer.elapsed();
        EXPECT_EQ(call->exitCode(), 0) << caller.caller << ": " << call->readAllStandardError().toStdString();
        EXPECT_EQ(receiverVolume(), db) << caller.caller;
        EXPECT_LT(waited, 2500) << caller.caller << " waited for the status read after its command";
    }
}

TEST_F(SlowReceiverCallers, AStepCountsFromTheVolumeUnderWay)
{
    if (IsSkipped())
        return;
    // The receiver stands at -50 dB and takes 2 s to answer each volume: a step down given
    // 0.3 s after -60 dB waits for it and counts from it, and its caller hears back within a
    // turn's wait and a request's bound.
    QJsonObject status = receiver.state(QStringLiteral("main_getStatus"));
    QJsonObject actual = status.value(QStringLiteral("actual_volume")).toObject();
    actual.insert(QStringLiteral("value"), -50.0);
    status.insert(QStringLiteral("actual_volume"), actual);
    receiver.setState(QStringLiteral("main_getStatus"), status);
    receiver.setDelay(kVolumeCommand, 2000ms);
    const std::unique_ptr<QProcess> absolute = apiSetVolume(-60.0);
    waitUntil([] { return false; }, 300ms);
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QProcess> down = apiStep("down");
    ASSERT_TRUE(waitUntil([&] { return ended(down); }, 15s));
    EXPECT_LT(timer.elapsed(), 3000 + 4000);
    ASSERT_TRUE(waitUntil([&] { return ended(absolute); }, 15s));
    EXPECT_EQ(replyOf(*absolute).status, 200) << replyOf(*absolute).body.toStdString();
    const HttpReply stepped = replyOf(*down);
    EXPECT_EQ(stepped.status, 200) << stepped.body.toStdString();
    EXPECT_EQ(receiverVolume(), -60.5);

    // Three steps up in quick succession, each counting from the one before it.
    receiver.setDelay(kVolumeCommand, 1000ms);
    std::vector<std::unique_ptr<QProcess>> ups;
    for (int i = 0; i < 3; ++i) {
        ups.push_back(apiStep("up"));
        waitUntil([] { return false; }, 100ms);
    }
    for (const auto &up : ups) {
        ASSERT_TRUE(waitUntil([&] { return ended(up); }, 15s));
        const HttpReply reply = replyOf(*up);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    }
    EXPECT_EQ(receiverVolume(), -59.0);
    QStringList sent;
    for (const RecordedRequest &request : receiver.requests()) {
        if (request.command() == kVolumeCommand)
            sent.append(request.queryValue(QStringLiteral("value")));
    }
    EXPECT_EQ(sent, (QStringList{QStringLiteral("-60.0"), QStringLiteral("-60.5"), QStringLiteral("-60.0"),
                                QStringLiteral("-59.5"), QStringLiteral("-59.0")}));
}

TEST_F(SlowReceiverCallers, APICallersWaitingAtQuitHearWhetherTheirCommandWasSent)
{
    if (IsSkipped())
        return;
    // The first volume is never answered in time; the second waits for it to be off the wire.
    receiver.setDelay(kVolumeCommand, 20s);
    const std::unique_ptr<QProcess> sent = apiSetVolume(-50.0);
    ASSERT_TRUE(waitUntil([&] { return receiver.requests().size() > 0
                                       && receiver.requests().last().command() == kVolumeCommand; },
                          5s));
    const std::unique_ptr<QProcess> waiting = apiSetVolume(-45.0);
    waitUntil([] { return false; }, 500ms);
    // It ends cleanly with the first still on the wire: nothing of that request is left
    // behind (a leak fails the end under LeakSanitizer).
    EXPECT_EQ(app.stop(), 0) << app.log().toStdString();
    for (const char *report : {"LeakSanitizer", "AddressSanitizer"})
        EXPECT_FALSE(app.log().contains(report)) << app.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return ended(sent) && ended(waiting); }, 10s));

    const HttpReply sentReply = replyOf(*sent);
    EXPECT_EQ(sent->exitCode(), 0) << "no reply";
    EXPECT_EQ(sentReply.status, 503) << sentReply.body.toStdString();
    EXPECT_EQ(sentReply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Tonewick quit before the receiver answered; the command was sent."))
        << sentReply.body.toStdString();
    const HttpReply waitingReply = replyOf(*waiting);
    EXPECT_EQ(waiting->exitCode(), 0) << "no reply";
    EXPECT_EQ(waitingReply.status, 503) << waitingReply.body.toStdString();
    EXPECT_EQ(waitingReply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Tonewick is quitting, so the command was not sent."))
        << waitingReply.body.toStdString();
    int volumes = 0;
    for (const RecordedRequest &request : receiver.requests())
        volumes += request.command() == kVolumeCommand ? 1 : 0;
    EXPECT_EQ(volumes, 1);
}

} // namespace
} // namespace tw::test
