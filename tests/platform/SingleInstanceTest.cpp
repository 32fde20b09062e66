// Single instance on a real session bus of the test's own: the first claimant owns the name,
// a second connection is told so and hands its arguments over.
#include "platform/SingleInstance.h"

#include "tests/support/Await.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tw;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start"; }
    void TearDown() override
    {
        for (const char *name : {"tw-first", "tw-second", "tw-third", "tw-raw"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }
    // An independent connection to the private bus: another "process" as far as the bus
    // is concerned.
    QDBusConnection connection(const char *name)
    {
        return QDBusConnection::connectToBus(bus_.address(), QString::fromLatin1(name));
    }

    test::PrivateSessionBus bus_;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsArgumentsToTheFirst)
{
    QStringList received;
    int calls = 0;
    {
        SingleInstance first(connection("tw-first"));
        ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
        QObject::connect(&first, &SingleInstance::argumentsReceived,
                         [&](const QStringList &args) { received = args, ++calls; });

        SingleInstance second(connection("tw-second"));
        ASSERT_EQ(second.claim(), SingleInstance::Role::secondary);
        const QStringList url{QStringLiteral("tonewick://spotify-callback?code=abc&state=x")};
        EXPECT_EQ(test::await(second.handOver(url)), SingleInstance::HandOverResult::taken);
        EXPECT_EQ(received, url);
        EXPECT_EQ(test::await(second.handOver({})), SingleInstance::HandOverResult::taken);
        EXPECT_EQ(received, QStringList());
        EXPECT_EQ(calls, 2);

        // Over-long hand-overs are refused on both sides, and the primary sees nothing.
        const QStringList tooLong{QString(kMaxHandOverArgumentLength + 1, QLatin1Char('x'))};
        EXPECT_EQ(test::await(second.handOver(tooLong)), SingleInstance::HandOverResult::refused);
        QDBusMessage raw = QDBusMessage::createMethodCall(
            QString::fromLatin1(kInstanceServiceName), QString::fromLatin1(kInstanceObjectPath),
            QString::fromLatin1(kInstanceInterface), QStringLiteral("HandOver"));
        raw << QStringList(kMaxHandOverArguments + 1, QStringLiteral("a"));
        const QDBusMessage reply = connection("tw-raw").call(raw, QDBus::BlockWithGui, 2000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(kInstanceBadArgumentsError));
        EXPECT_EQ(calls, 2);
    }
    // The first instance gave the name back when it went away: the next launch is primary.
    QDBusConnection observer = connection("tw-raw");
    EXPECT_TRUE(test::waitUntil([&observer] {
        return !observer.interface()->isServiceRegistered(QString::fromLatin1(kInstanceServiceName));
    }));
    SingleInstance third(connection("tw-third"));
    EXPECT_EQ(third.claim(), SingleInstance::Role::primary);
}

TEST_F(SingleInstanceTest, HandOverWithoutAPrimaryFails)
{
    SingleInstance lonely(connection("tw-second"));
    EXPECT_EQ(test::await(lonely.handOver({})), SingleInstance::HandOverResult::unanswered);
}

TEST(SingleInstanceNoBus, WithoutASessionBusRunsAlone)
{
    // A connection to an address where no bus listens.
    const QDBusConnection dead = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tonewick-bus"), QStringLiteral("tw-dead"));
    SingleInstance instance(dead);
    EXPECT_EQ(instance.claim(), SingleInstance::Role::lone);
    QDBusConnection::disconnectFromBus(QStringLiteral("tw-dead"));
}
