// A saved receiver on a network that is not up yet (a laptop at login before its Wi-Fi): the
// first connect fails at once with "network unreachable", and the store must take the same
// road as for any other failure (the failure shown, listener and poller running) so that it
// connects by itself once the network comes up. Runs inside a network namespace that the test
// creates (its one network does not hold the receiver); without the privileges for one it is
// skipped.

#include "StoreTestSupport.h"

#include "platform/Detached.h"
#include "tests/support/SubprocessTest.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

constexpr const char *kInsideMarker = "TONEWICK_TEST_NO_ROUTE";
// The receiver's address, on a network the namespace has no route to until the test adds one.
const QString kReceiverAddress = QStringLiteral("10.214.0.1");

// Brings up a network that holds the receiver's address.
bool bringNetworkUp()
{
    return QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                    kReceiverAddress + QStringLiteral("/24"), QStringLiteral("dev"),
                                                    QStringLiteral("tw1")})
        == 0;
}

void connectsByItselfOnceTheNetworkIsUp()
{
    // No route leads to the receiver: a connect fails at once with "network unreachable".
    ASSERT_NE(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ip route get %1 >/dev/null 2>&1").arg(kReceiverAddress)}), 0);

    FakeReceiver fake(fixturesFolder());
    ASSERT_TRUE(fake.listen(QHostAddress::AnyIPv4));
    StoreRig rig;
    rig.settings.settings.setHost(kReceiverAddress + QLatin1Char(':') + QString::number(fake.port()));
    ReceiverStore &store = rig.make();
    spawnDetached(store.start(), QStringLiteral("start"));

    // The failure is shown, and the listener and the poller run, as after any failure.
    ASSERT_TRUE(waitUntil([&] { return store.connection().kind == ConnectionState::Kind::failed; }, std::chrono::seconds(5)))
        << "still " << store.statusLine().toStdString();
    EXPECT_TRUE(store.statusLine().startsWith(QStringLiteral("Offline: "))) << store.statusLine().toStdString();
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    EXPECT_EQ(store.runningTaskCount(), 2);

    // A poll while the network is still down fails the same way.
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return rig.time.requested().size() >= 3 && rig.time.waiting() == 2; }));
    EXPECT_TRUE(store.connection().kind == ConnectionState::Kind::failed);

    // The network comes up: the next poll connects without anyone pressing Connect.
    ASSERT_TRUE(bringNetworkUp());
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store.connection() == ConnectionState::connected(); }, std::chrono::seconds(5)))
        << "still " << store.statusLine().toStdString();
    EXPECT_TRUE(store.deviceInfo().has_value());
    store.cancelTasks();
}

} // namespace

TEST(ReceiverStoreNoRouteTest, ConnectsByItselfOnceTheNetworkIsUp)
{
    if (insideSubprocess(kInsideMarker))
        connectsByItselfOnceTheNetworkIsUp();
    else
        rerunInside(QStringLiteral("in-network-namespace.sh"), kInsideMarker);
}
