// Discovery end to end over real multicast, inside a network namespace that this test
// creates for itself: only a loopback interface exists there, so no packet can leave the
// machine. Without the privileges for a namespace the test is skipped.

#include "receiver/ReceiverDiscovery.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/receiver/DiscoveryTestSupport.h"
#include "tests/receiver/TaskResult.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QProcess>

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::CannedReply;
using test::FakeReceiver;

constexpr const char *kInsideVariable = "TONEWICK_TEST_IN_NETNS";

// Creates the namespace, routes multicast over its loopback, and runs one test in it.
// The child prints a marker once the namespace is ready, so a failure to create it is told
// apart from a failing test.
bool runInsideNamespace(const QString &testName, QString *output, int *exitCode)
{
    const QString script = QStringLiteral(
        "ip link set lo up && ip link set lo multicast on && ip route add 239.0.0.0/8 dev lo "
        "|| exit 97; echo NETNS-READY; %1=1 exec \"$0\" --gtest_filter=\"$1\"")
                               .arg(QLatin1String(kInsideVariable));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                   QCoreApplication::applicationFilePath(), testName});
    if (!process.waitForStarted(5000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        *output = QStringLiteral("unshare did not run");
        return false;
    }
    *output = QString::fromLocal8Bit(process.readAll());
    *exitCode = process.exitCode();
    return output->contains(QLatin1String("NETNS-READY"));
}

CannedReply xml(QByteArray body)
{
    CannedReply reply;
    reply.body = std::move(body);
    reply.contentType = "text/xml";
    return reply;
}

void findReceiversOverMulticast()
{
    // Refuse to send a single multicast datagram where a real interface exists.
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        ASSERT_TRUE(i.flags() & QNetworkInterface::IsLoopBack)
            << "not an isolated namespace: " << i.name().toStdString();

    // Two receivers answer their device info on port 80 of their own loopback addresses.
    FakeReceiver den(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A2070"));
    FakeReceiver bath(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/WX-030"));
    ASSERT_TRUE(den.listen(QHostAddress(QStringLiteral("127.0.0.2")), 80));
    ASSERT_TRUE(bath.listen(QHostAddress(QStringLiteral("127.0.0.3")), 80));
    // Their descriptions are served elsewhere; the URL base's port is not used.
    FakeReceiver descriptions{QString()};
    ASSERT_TRUE(descriptions.listen(QHostAddress(QStringLiteral("127.0.0.1")), 49154));
    descriptions.setCannedReply("/den.xml",
                                xml(test::descriptionFor("Den", "http://127.0.0.2:80/")));
    descriptions.setCannedReply("/bath.xml",
                                xml(test::descriptionFor("Bath", "http://127.0.0.3:49154/")));
    descriptions.setCannedReply("/tv.xml", xml(QByteArray(test::descriptionFor("TV", "http://127.0.0.1/"))
                                                   .replace("Yamaha Corporation", "Acme")));

    const QHostAddress group(QStringLiteral("239.255.255.250"));
    test::SsdpResponder first({test::ssdpAnswer("http://127.0.0.1:49154/den.xml")},
                              QHostAddress::AnyIPv4, 1900);
    test::SsdpResponder second({test::ssdpAnswer("http://127.0.0.1:49154/bath.xml"),
                                test::ssdpAnswer("https://127.0.0.1:49154/den.xml"),
                                test::ssdpAnswer("http://127.0.0.1:49154/tv.xml")},
                               QHostAddress::AnyIPv4, 1900);
    ASSERT_TRUE(first.isBound() && second.isBound());
    ASSERT_TRUE(first.joinGroup(group) && second.joinGroup(group));

    ReceiverDiscovery discovery; // the real search: 239.255.255.250:1900, 3.2 s
    const QList<DiscoveredReceiver> found = test::valueOf(discovery.discover());
    const QList<DiscoveredReceiver> expected{
        {"Bath", "WX-030", "127.0.0.3", bath.state("system_getDeviceInfo")["device_id"].toString()},
        {"Den", "RX-A2070", "127.0.0.2", "00A0DE1E6F1C"}};
    EXPECT_EQ(found, expected);
    QCoreApplication::processEvents();
    EXPECT_EQ(first.received().size(), 3);
    EXPECT_EQ(first.received().value(0), mSearchDatagram());
    ASSERT_FALSE(den.requests().isEmpty());
    EXPECT_EQ(den.requests().back().command(), QStringLiteral("system/getDeviceInfo"));
}

TEST(ReceiverDiscoveryNamespaceTest, MulticastSearchFindsTheReceiversOnLoopback)
{
    if (qEnvironmentVariable(kInsideVariable) == QLatin1String("1")) {
        findReceiversOverMulticast();
        return;
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.')
        + QString::fromLatin1(info->name());
    QString output;
    int exitCode = -1;
    if (!runInsideNamespace(name, &output, &exitCode))
        GTEST_SKIP() << "cannot create a network namespace (unshare -rn): "
                     << output.left(400).toStdString();
    EXPECT_EQ(exitCode, 0) << output.toStdString();
}

} // namespace
} // namespace tw
