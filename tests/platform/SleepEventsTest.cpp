// The sleep inhibitor and the sleep events against a fake logind on a bus of the test's own, and
// without any logind.

#include "platform/SleepInhibitor.h"
#include "platform/SystemSleepEvents.h"
#include "tests/fakes/FakeLogind.h"
#include "tests/support/Await.h"
#include "tests/support/PrivateSessionBus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tw {
namespace {

// Each test gets a private bus, a fake logind serving on it and a separate client connection,
// which the code under test uses to reach that fake. Signals arrive through the event loop, so the
// tests spy on an object and then wait. Members are destroyed in reverse order, so the bus
// outlives the fake and the client.
struct SleepEventsTest : ::testing::Test {
    test::PrivateSessionBus bus;
    std::unique_ptr<test::FakeLogind> logind;
    // QDBusConnection has no default constructor; a name that was never connected gives a
    // disconnected placeholder until SetUp replaces it.
    QDBusConnection client = QDBusConnection(QStringLiteral("none"));

    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        logind = std::make_unique<test::FakeLogind>(bus.address());
        ASSERT_TRUE(logind->isServing());
        client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("sleep-events-client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        // Our reference goes first, because Qt keeps a named connection open while a
        // QDBusConnection still refers to it. The next test reuses the name and must not get the
        // connection to this test's bus.
        client = QDBusConnection(QStringLiteral("none"));
        QDBusConnection::disconnectFromBus(QStringLiteral("sleep-events-client"));
    }
};

TEST_F(SleepEventsTest, InhibitorIsHeldUntilDestroyed)
{
    auto inhibitor = std::make_unique<SleepInhibitor>(client, "Tonewick", "Sending this computer's audio over AirPlay");
    QSignalSpy held(inhibitor.get(), &SleepInhibitor::held);
    ASSERT_TRUE(held.wait(5000));
    ASSERT_EQ(logind->inhibitors().size(), 1);
    const auto &taken = logind->inhibitors().first();
    EXPECT_EQ(taken.what, "sleep");
    EXPECT_EQ(taken.who, "Tonewick");
    EXPECT_EQ(taken.why, "Sending this computer's audio over AirPlay");
    EXPECT_EQ(taken.mode, "delay");
    EXPECT_TRUE(logind->isHeld(0));
    inhibitor.reset();
    // The bus hands the descriptor on asynchronously; every copy is closed shortly after.
    EXPECT_TRUE(test::waitUntil([&] { return !logind->isHeld(0); }));
}

TEST_F(SleepEventsTest, PrepareForSleepArrivesAsSleepAndWake)
{
    SystemSleepEvents events(client);
    ASSERT_TRUE(events.isListening());
    QSignalSpy sleeping(&events, &SystemSleepEvents::aboutToSleep);
    QSignalSpy woke(&events, &SystemSleepEvents::woke);
    logind->prepareForSleep(true);
    ASSERT_TRUE(sleeping.wait(5000));
    // Sent only after the sleep signal has arrived, so the final counts show that true raised only
    // aboutToSleep and false only woke.
    logind->prepareForSleep(false);
    ASSERT_TRUE(woke.wait(5000));
    EXPECT_EQ(sleeping.count(), 1);
    EXPECT_EQ(woke.count(), 1);
}

TEST_F(SleepEventsTest, WithoutLogindNothingIsHeld)
{
    // The bus keeps running, so the client stays connected but finds no logind there.
    logind.reset();
    SleepInhibitor onBus(client, "Tonewick", "x");
    QSignalSpy refused(&onBus, &SleepInhibitor::unavailable);
    EXPECT_TRUE(refused.wait(5000));
    SleepInhibitor noBus(QDBusConnection(QStringLiteral("none")), "Tonewick", "x");
    // The spy attaches after construction, so even without a bus the refusal must come later, from
    // the event loop, to be seen.
    QSignalSpy noBusRefused(&noBus, &SleepInhibitor::unavailable);
    EXPECT_TRUE(noBusRefused.wait(5000));
    EXPECT_FALSE(onBus.isHeld());
    EXPECT_FALSE(SystemSleepEvents(QDBusConnection(QStringLiteral("none"))).isListening());
}

} // namespace
} // namespace tw
