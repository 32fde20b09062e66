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
        EXPECT_EQ(test::await(second.handOver(url)).result, SingleInstance::HandOverResult::taken);
        EXPECT_EQ(received, url);
        EXPECT_EQ(test::await(second.handOver({})).result, SingleInstance::HandOverResult::taken);
        EXPECT_EQ(received, QStringList());
        EXPECT_EQ(calls, 2);

        // Over-long hand-overs are refused on both sides, and the primary sees nothing.
        const QStringList tooLong{QString(kMaxHandOverArgumentLength + 1, QLatin1Char('x'))};
        EXPECT_EQ(test::await(second.handOver(tooLong)).result, SingleInstance::HandOverResult::refused);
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
    EXPECT_EQ(test::await(lonely.handOver({})).result, SingleInstance::HandOverResult::unanswered);
}

// The first instance's check decides before anything is received: a declined hand-over
// reaches the later launch with the sentence, as an error of its own for any caller.
TEST_F(SingleInstanceTest, DeclinedHandOverCarriesTheSentenceAndReachesNothing)
{
    const QString sentence = QStringLiteral("Tonewick is already running without --read-only; quit it first.");
    SingleInstance first(connection("tw-first"));
    first.setHandOverCheck([&sentence](const QStringList &arguments) {
        return arguments.contains(QStringLiteral("--read-only")) ? sentence : QString();
    });
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    SingleInstance second(connection("tw-second"));
    ASSERT_EQ(second.claim(), SingleInstance::Role::secondary);
    const SingleInstance::HandOverOutcome declined =
        test::await(second.handOver({QStringLiteral("--read-only"), QStringLiteral("--settings")}));
    EXPECT_EQ(declined.result, SingleInstance::HandOverResult::declined);
    EXPECT_EQ(declined.sentence, sentence);
    EXPECT_EQ(received.count(), 0);

    QDBusMessage raw = QDBusMessage::createMethodCall(
        QString::fromLatin1(kInstanceServiceName), QString::fromLatin1(kInstanceObjectPath),
        QString::fromLatin1(kInstanceInterface), QStringLiteral("HandOver"));
    raw << QStringList{QStringLiteral("--read-only")};
    const QDBusMessage reply = connection("tw-raw").call(raw, QDBus::BlockWithGui, 2000);
    EXPECT_EQ(reply.errorName(), QString::fromLatin1(kInstanceNotTakenError));
    EXPECT_EQ(reply.errorMessage(), sentence);
    EXPECT_EQ(received.count(), 0);

    // What the check lets through arrives as before.
    EXPECT_EQ(test::await(second.handOver({QStringLiteral("--settings")})).result,
              SingleInstance::HandOverResult::taken);
    EXPECT_EQ(received.count(), 1);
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
