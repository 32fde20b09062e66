// The fake receiver behaves as a receiver does where tests judge the program by it: a command
// it is still busy with when its client hangs up is carried out all the same, and counts as
// under way until then; a request it would never answer ends at the hang-up.
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

const QString kVolumeCommand = QStringLiteral("main/setActualVolume");

QByteArray volumeRequest(double db)
{
    return "GET /YamahaExtendedControl/v1/main/setActualVolume?mode=db&value=" + QByteArray::number(db, 'f', 1)
        + " HTTP/1.1\r\nHost: receiver\r\nConnection: close\r\n\r\n";
}

// A client that has sent one request; the test hangs it up or reads its reply.
std::unique_ptr<QTcpSocket> sendRequest(const FakeReceiver &receiver, double db)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(receiver.address(), receiver.port());
    EXPECT_TRUE(socket->waitForConnected(2000));
    socket->write(volumeRequest(db));
    EXPECT_TRUE(socket->waitForBytesWritten(2000));
    return socket;
}

TEST(FakeReceiver, CarriesOutALateCommandWhoseClientHungUpAndCountsItUnderWayUntilThen)
{
    FakeReceiver receiver(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A"));
    ASSERT_TRUE(receiver.listen());
    receiver.setDelay(kVolumeCommand + QStringLiteral("?mode=db&value=-40.0"), 600ms);

    std::unique_ptr<QTcpSocket> late = sendRequest(receiver, -40.0);
    ASSERT_TRUE(waitUntil([&] { return receiver.requests().size() == 1; }, 2s));
    late->abort();
    // The next command of the setting, answered at once while the receiver is still busy with
    // the first.
    waitUntil([] { return false; }, 200ms);
    std::unique_ptr<QTcpSocket> next = sendRequest(receiver, -45.0);
    ASSERT_TRUE(waitUntil([&] { return next->bytesAvailable() > 0; }, 2s));
    EXPECT_TRUE(next->readAll().contains("\"response_code\":0"));
    EXPECT_EQ(receiver.mainVolumeDB(), -45.0);

    ASSERT_TRUE(waitUntil([&] { return receiver.requests().first().ended.has_value(); }, 3s));
    const RecordedRequest first = receiver.requests().first();
    EXPECT_FALSE(first.answered);
    EXPECT_TRUE(first.carriedOutAfterHangUp);
    EXPECT_GE(*first.ended - first.time, 600ms) << "ended at the hang-up, not when it was carried out";
    // The late command wins, as on a real receiver.
    EXPECT_EQ(receiver.mainVolumeDB(), -40.0);
    const auto pairs = receiver.overlapping(kVolumeCommand);
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().first.queryValue(QStringLiteral("value")), QStringLiteral("-40.0"));
    EXPECT_EQ(pairs.first().second.queryValue(QStringLiteral("value")), QStringLiteral("-45.0"));
}

TEST(FakeReceiver, ARequestItNeverAnswersEndsAtTheHangUp)
{
    FakeReceiver receiver(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A"));
    ASSERT_TRUE(receiver.listen());
    const double before = receiver.mainVolumeDB();
    receiver.setHang(true);
    std::unique_ptr<QTcpSocket> hung = sendRequest(receiver, -40.0);
    ASSERT_TRUE(waitUntil([&] { return receiver.requests().size() == 1; }, 2s));
    hung->abort();
    ASSERT_TRUE(waitUntil([&] { return receiver.requests().first().ended.has_value(); }, 2s));
    EXPECT_FALSE(receiver.requests().first().answered);
    EXPECT_FALSE(receiver.requests().first().carriedOutAfterHangUp);
    EXPECT_EQ(receiver.mainVolumeDB(), before);

    receiver.setHang(false);
    waitUntil([] { return false; }, 200ms);
    std::unique_ptr<QTcpSocket> next = sendRequest(receiver, -45.0);
    ASSERT_TRUE(waitUntil([&] { return next->bytesAvailable() > 0; }, 2s));
    EXPECT_TRUE(receiver.overlapping(kVolumeCommand).isEmpty());
}

} // namespace
} // namespace tw::test
