// Volume calls on the session bus, one every 0.12 to 0.15 s, while the receiver takes longer
// than that to answer each, in some rows longer than Tonewick's 4 s limit; every caller gives
// up after ten seconds. Many calls wait for the one before them for the same setting, and
// their bounds pass in the same turns as the answers arrive. The program stays up and goes on
// answering afterwards; no two volume commands are on the wire at once; a call answered with
// an error never reached the receiver, unless it was told that its command was sent and may
// take effect; every caller hears back within a turn's wait and a request's bound; and the
// receiver ends at the volume of the last call that reached it. The real program on a private
// session bus, gdbus as the callers, a fake receiver on loopback that carries out a command
// whose caller stopped waiting, as a receiver does.
#include "tests/automation/AppUnderTest.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

const QString kVolumeCommand = QStringLiteral("main/setActualVolume");
// What a caller hears whose command was sent and not answered in time.
const QByteArray kMayTakeEffect = "the command was sent and may still take effect";

// One stream: `calls` calls from -50 dB up by 1 dB, one every `every`; each volume is answered
// after the next of `replyMs` in turn, every other request after `everyRequestMs`.
struct BusStream {
    const char *name;
    int calls;
    std::chrono::milliseconds every;
    std::vector<int> replyMs;
    std::chrono::milliseconds everyRequestMs{0};
};

void PrintTo(const BusStream &stream, std::ostream *out)
{
    *out << stream.name;
}

class SlowReceiverBusStream : public ::testing::TestWithParam<BusStream> {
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
            if (request.command() == kVolumeCommand)
                volumes.insert(request.queryValue(QStringLiteral("value")).toDouble());
        }
        return volumes;
    }

    double receiverVolume() const { return receiver.mainVolumeDB(); }

    FakeReceiver receiver{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A")};
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
};

TEST_P(SlowReceiverBusStream, VolumeCallsFasterThanTheReceiverAnswersEndAtTheLastOneTheReceiverTook)
{
    if (IsSkipped())
        return;
    const BusStream &stream = GetParam();
    receiver.setDelay(stream.everyRequestMs);
    struct Call {
        double db;
        std::unique_ptr<QProcess> caller;
        QElapsedTimer since;
        std::optional<qint64> heardAfterMs;
    };
    std::vector<Call> calls;
    calls.reserve(std::size_t(stream.calls));
    for (int i = 0; i < stream.calls; ++i) {
        const double db = -50.0 + i;
        const int reply = stream.replyMs[std::size_t(i) % stream.replyMs.size()];
        receiver.setDelay(kVolumeCommand + QStringLiteral("?mode=db&value=") + QString::number(db, 'f', 1),
                          std::chrono::milliseconds(reply));
        calls.push_back({db, setVolume(db), QElapsedTimer(), std::nullopt});
        Call &call = calls.back();
        call.since.start();
        QObject::connect(call.caller.get(), &QProcess::finished, call.caller.get(),
                         [&call] { call.heardAfterMs = call.since.elapsed(); });
        waitUntil([] { return false; }, stream.every);
        ASSERT_EQ(app.isRunning(), true) << "the program ended after the call for " << db << " dB\n"
                                         << app.log().toStdString();
    }
    for (Call &call : calls)
        ASSERT_TRUE(waitUntil([&] { return call.caller->state() == QProcess::NotRunning; }, 20s));
    // What is still on its way to the receiver arrives; the program stays up meanwhile.
    waitUntil([&] {
        for (const RecordedRequest &request : receiver.requests()) {
            if (!request.ended)
                return false;
        }
        return true;
    }, 15s);
    waitUntil([] { return false; }, 1s);
    ASSERT_TRUE(app.isRunning()) << app.log().toStdString();

    for (const auto &[earlier, later] : receiver.overlapping(kVolumeCommand))
        ADD_FAILURE() << earlier.queryValue(QStringLiteral("value")).toStdString() << " dB was still unanswered when "
                      << later.queryValue(QStringLiteral("value")).toStdString() << " dB went out";
    const std::set<double> received = volumesReceived();
    EXPECT_FALSE(received.empty());
    // The last call (in the order given) whose command the receiver took, as its caller heard.
    std::optional<double> lastTaken;
    for (Call &call : calls) {
        const QByteArray err = call.caller->readAllStandardError();
        const bool answeredOK = call.caller->exitCode() == 0;
        const bool mayTakeEffect = !answeredOK && err.contains(kMayTakeEffect);
        ASSERT_TRUE(call.heardAfterMs);
        EXPECT_LT(*call.heardAfterMs, 3000 + 4000 + 1500) << call.db << " dB: " << err.toStdString();
        if (answeredOK || mayTakeEffect) {
            EXPECT_EQ(received.count(call.db), 1u) << call.db << " dB never reached the receiver but its caller was "
                                                   << (answeredOK ? "answered OK" : "told it was sent");
            lastTaken = call.db;
        } else if (!err.contains("above the volume cap")) {
            // An error answer means the volume never left.
            EXPECT_EQ(received.count(call.db), 0u)
                << call.db << " dB reached the receiver but its caller was told: " << err.toStdString();
            EXPECT_TRUE(err.contains("not sent")) << call.db << " dB: " << err.toStdString();
        }
    }
    ASSERT_TRUE(lastTaken);
    EXPECT_EQ(receiverVolume(), *lastTaken);

    // And it still answers at once once the receiver is quick again.
    receiver.setDelay(0ms);
    // A volume none of the streams asks for.
    const ProcessResult last = runProcess(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"), QStringLiteral("com.plomet.Tonewick"),
         QStringLiteral("-o"), QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("-m"),
         QStringLiteral("com.plomet.Tonewick.Automation1.SetVolume"), QStringLiteral("--"), QStringLiteral("-55.0"),
         QStringLiteral("main")},
        app.environment());
    EXPECT_EQ(last.exitCode, 0) << last.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return volumesReceived().count(-55.0) == 1; }, 10s));
    EXPECT_EQ(receiverVolume(), -55.0);
}

INSTANTIATE_TEST_SUITE_P(
    SlowReceivers, SlowReceiverBusStream,
    ::testing::Values(BusStream{"EveryRequestTakesASecond", 41, 120ms, {1000}, 1000ms},
                      BusStream{"SomeVolumesPastTheTimeLimit", 24, 150ms, {300, 5500, 400, 300, 6500, 800, 300}},
                      BusStream{"VolumesOfFiveToSevenSeconds", 16, 150ms, {5000, 300, 7000, 600, 6000, 300}}),
    [](const ::testing::TestParamInfo<BusStream> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
