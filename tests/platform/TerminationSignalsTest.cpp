// Termination signals reach the event loop as a Qt signal instead of ending the process.
#include "platform/TerminationSignals.h"

#include "tests/support/Await.h"

#include <QSignalSpy>

#include <csignal>

#include <gtest/gtest.h>

using namespace tw;

TEST(TerminationSignals, ArriveOnTheEventLoopAndAreHandedBackOnDestruction)
{
    {
        TerminationSignals handler;
        ASSERT_TRUE(handler.isInstalled());
        // A second handler at the same time is refused.
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled());

        QSignalSpy received(&handler, &TerminationSignals::received);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(test::waitUntil([&] { return received.count() == 1; }));
        EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
        // Taken once: the next one would end the process the ordinary way.
        struct sigaction now = {};
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
    struct sigaction after = {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);

    // A new instance takes them again.
    TerminationSignals again;
    EXPECT_TRUE(again.isInstalled());
    QSignalSpy received(&again, &TerminationSignals::received);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(test::waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toInt(), SIGHUP);
}
