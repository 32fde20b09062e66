// Turns at a fixed number of turns, and the coalescing of a repeatable job.

#include "platform/Coalescer.h"
#include "platform/Detached.h"
#include "platform/Sleep.h"
#include "platform/TaskSlots.h"
#include "tests/support/Await.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tw::test::await;

namespace {

// Takes a slot (or not), holds it for a while, and logs what happened.
QCoro::Task<void> takeTurn(tw::TaskSlots *turns, QString name, tw::Duration hold, tw::Duration patience,
                           QStringList *log, int *mostAtOnce)
{
    std::optional<tw::TaskSlots::Lease> lease = co_await turns->acquire(patience);
    if (!lease) {
        *log << name + QStringLiteral(" gave up");
        co_return;
    }
    *log << name;
    *mostAtOnce = std::max(*mostAtOnce, turns->inUse());
    co_await tw::sleepFor(hold);
}

} // namespace

TEST(TaskSlots, RunsNoMoreThanItsSlotsAtOnceInTheOrderTheyCame)
{
    tw::TaskSlots turns(2);
    QStringList log;
    int mostAtOnce = 0;
    for (const char *name : {"a", "b", "c", "d", "e"})
        tw::spawnDetached(takeTurn(&turns, QString::fromLatin1(name), 30ms, 5s, &log, &mostAtOnce), QStringLiteral("turn"));
    EXPECT_EQ(turns.waiting(), 3);
    ASSERT_TRUE(tw::test::waitUntil([&] { return log.size() == 5 && turns.inUse() == 0; }));
    EXPECT_EQ(log, (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(mostAtOnce, 2);
}

TEST(TaskSlots, AWaitGivesUpAtItsBoundAndLeavesTheQueue)
{
    tw::TaskSlots turns(1);
    QStringList log;
    int mostAtOnce = 0;
    tw::spawnDetached(takeTurn(&turns, QStringLiteral("holder"), 300ms, 1s, &log, &mostAtOnce), QStringLiteral("turn"));
    tw::spawnDetached(takeTurn(&turns, QStringLiteral("impatient"), 0ms, 50ms, &log, &mostAtOnce), QStringLiteral("turn"));
    tw::spawnDetached(takeTurn(&turns, QStringLiteral("patient"), 0ms, 2s, &log, &mostAtOnce), QStringLiteral("turn"));
    ASSERT_TRUE(tw::test::waitUntil([&] { return log.size() == 3 && turns.inUse() == 0; }));
    EXPECT_EQ(log, (QStringList{"holder", "impatient gave up", "patient"}));
    EXPECT_EQ(turns.waiting(), 0);
}

TEST(Coalescer, ABurstOfRequestsCostsOneMoreRunAndNoMore)
{
    tw::Coalescer job;
    int runs = 0;
    if (job.request())
        ++runs;
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(job.request()); // remembered, once
    EXPECT_FALSE(job.tryStart());    // a try while it runs is not remembered on top
    ASSERT_TRUE(job.finish());       // the remembered run
    ++runs;
    EXPECT_FALSE(job.finish());
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(runs, 2);

    // A try alone while a run is under way asks for nothing afterwards.
    ASSERT_TRUE(job.tryStart());
    EXPECT_FALSE(job.tryStart());
    EXPECT_FALSE(job.finish());
}
