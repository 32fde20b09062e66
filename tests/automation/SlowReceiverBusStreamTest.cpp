// Volume calls on the session bus one every 0.12 s while the receiver takes a second to answer
// each request, every caller giving up after ten seconds: many of them wait for the one before
// them for the same setting, and their bounds pass in the same turns as the answers arrive. The
// program stays up, goes on answering afterwards, and a call that was answered with an error
// never reached the receiver. The real program on a private session bus, gdbus as the callers,
// a fake receiver on loopback.
#include "tests/automation/AppUnderTest.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

class SlowReceiverBusStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (builtProgram(QStringLiteral("tonewick")).isEmpty())
            GTEST_SKIP() << "build tonewick first";
        ASSERT_TRUE(receiver.listen());
        ASSERT_TRUE(bus.start());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        app.writeSettings(QStringLiteral("Tonewick"),
                          {{QStringLiteral("receiverHost"), receiver.host()},
                           {QStringLiteral("receiverDeviceID"), QStringLiteral("00A0DE1928A1")}});
        ASSERT_TRUE(app.start({}));
        ASSERT_TRUE(app.waitForBusName()) << app.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return receiver.registeredPort().has_value(); }, 15s)) << app.log().toStdString();
    }

    // One caller, as a user's script starts it: `timeout 10 gdbus call ... SetVolume -- <db> main`.
    std::unique_ptr<QProcess> setVolume(double db) { return startBusSetVolume(app.environment(), db); }

    // The volumes (in dB) that reached the receiver.
    std::set<double> volumesReceived() const
    {
        std::set<double> volumes;
        for (const RecordedRequest &request : receiver.requests()) {
            if (request.command() == QLatin1String("main/setActualVolume"))
                volumes.insert(request.queryValue(QStringLiteral("value")).toDouble());
        }
        return volumes;
    }

    FakeReceiver receiver{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A")};
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
};

TEST_F(SlowReceiverBusStream, VolumeCallsFasterThanTheReceiverAnswersNeverEndTheProgram)
{
    if (IsSkipped())
        return;
    receiver.setDelay(1000ms);
    struct Call {
        double db;
        std::unique_ptr<QProcess> caller;
    };
    std::vector<Call> calls;
    for (int db = -50; db <= -10; ++db) {
        calls.push_back({double(db), setVolume(db)});
        waitUntil([] { return false; }, 120ms);
        ASSERT_EQ(app.isRunning(), true) << "the program ended after the call for " << db << " dB\n"
                                         << app.log().toStdString();
    }
    for (Call &call : calls)
        ASSERT_TRUE(waitUntil([&] { return call.caller->state() == QProcess::NotRunning; }, 20s));
    // What is still on its way to the receiver arrives; the program stays up meanwhile.
    waitUntil([] { return false; }, 5s);
    ASSERT_TRUE(app.isRunning()) << app.log().toStdString();

    const std::set<double> received = volumesReceived();
    EXPECT_FALSE(received.empty());
    for (Call &call : calls) {
        const QByteArray err = call.caller->readAllStandardError();
        const bool answeredWithAnError = call.caller->exitCode() != 0 && !err.isEmpty();
        // An error answer means the volume never left; one that left is never answered as not sent.
        if (answeredWithAnError && !err.contains("above the volume cap")) {
            EXPECT_EQ(received.count(call.db), 0u)
                << call.db << " dB reached the receiver but its caller was told: " << err.toStdString();
        }
    }

    // And it still answers at once once the receiver is quick again.
    receiver.setDelay(0ms);
    const ProcessResult last = runProcess(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"), QStringLiteral("com.plomet.Tonewick"),
         QStringLiteral("-o"), QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("-m"),
         QStringLiteral("com.plomet.Tonewick.Automation1.SetVolume"), QStringLiteral("--"), QStringLiteral("-35.0"),
         QStringLiteral("main")},
        app.environment());
    EXPECT_EQ(last.exitCode, 0) << last.err.toStdString();
    EXPECT_TRUE(received.empty() || waitUntil([&] { return volumesReceived().count(-35.0) == 1; }, 10s));
}

} // namespace
} // namespace tw::test
