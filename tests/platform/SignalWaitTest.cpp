// Awaiting a signal with and without a bound, and the emission that is already queued when the
// wait ends another way: it must find nothing to resume (no frame, no awaiter, no second resume).
#include "platform/SharedOutcome.h"
#include "platform/SignalWait.h"
#include "platform/Sleep.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using tw::test::await;

namespace {

// Lets every call that is queued now, and the ones those queue, be delivered.
void drainQueuedCalls()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Blocks the event loop past both deadlines, so that the emission (queued by the earlier timer)
// and the bound (the later timer) fall into one turn of the loop: the bound ends the wait first.
void blockPastBothDeadlines() { std::this_thread::sleep_for(80ms); }

QCoro::Task<int> waitThenCountResumes(tw::OutcomeNotifier *notifier, std::chrono::milliseconds bound, int *resumes,
                                      bool *emitted)
{
    *emitted = co_await tw::nextSignal(notifier, &tw::OutcomeNotifier::settled, bound);
    ++*resumes;
    // Suspended elsewhere when a stale call would arrive: a second resume would run this early.
    co_await tw::sleepFor(150ms);
    ++*resumes;
    co_return *resumes;
}

} // namespace

TEST(SignalWait, EndsAtTheEmissionOrAtTheBoundWhicheverComesFirst)
{
    struct Case {
        std::chrono::milliseconds emitAfter;
        std::chrono::milliseconds bound;
        bool emitted;
    };
    for (const Case c : {Case{10ms, 2000ms, true}, Case{500ms, 30ms, false}}) {
        tw::OutcomeNotifier notifier;
        QTimer::singleShot(c.emitAfter, &notifier, [&notifier] { Q_EMIT notifier.settled(); });
        QElapsedTimer clock;
        clock.start();
        int resumes = 0;
        bool emitted = !c.emitted;
        EXPECT_EQ(await(waitThenCountResumes(&notifier, c.bound, &resumes, &emitted)), 2);
        EXPECT_EQ(emitted, c.emitted);
        EXPECT_LT(clock.elapsed(), 1500);
        drainQueuedCalls();
    }
}

TEST(SignalWait, AnEmissionQueuedInTheTurnTheBoundPassedResumesNothing)
{
    tw::OutcomeNotifier notifier;
    QTimer::singleShot(10ms, &notifier, [&notifier] {
        Q_EMIT notifier.settled();
        Q_EMIT notifier.settled(); // a repeated emission is queued twice
    });
    int resumes = 0;
    bool emitted = true;
    auto task = waitThenCountResumes(&notifier, 30ms, &resumes, &emitted);
    blockPastBothDeadlines();
    // The bound passes first; the coroutine then sleeps, and the queued emissions arrive while it
    // sleeps: they must not resume it a second (or third) time.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(resumes, 1);
    EXPECT_FALSE(emitted);
    EXPECT_EQ(await(std::move(task)), 2);
    drainQueuedCalls();
}

TEST(SignalWait, AnEmissionAfterTheWaitEndedOrItsSenderWentResumesNothing)
{
    auto notifier = std::make_unique<tw::OutcomeNotifier>();
    int resumes = 0;
    bool emitted = false;
    QTimer::singleShot(10ms, notifier.get(), [&] { Q_EMIT notifier->settled(); });
    auto task = waitThenCountResumes(notifier.get(), 2000ms, &resumes, &emitted);
    while (resumes == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Q_EMIT notifier->settled();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(resumes, 1);
    notifier.reset();
    EXPECT_EQ(await(std::move(task)), 2);
    EXPECT_TRUE(emitted);
}

// The shared outcome's bounded wait: the work settles in the very turn its bound passes. The
// waiter has gone by the time the queued settle arrives, and takes the value (or none) with it.
TEST(SharedOutcome, ASettleInTheTurnTheBoundPassedFindsNoWaiterLeft)
{
    for (int round = 0; round < 3; ++round) {
        tw::SharedOutcome<int> outcome;
        QTimer::singleShot(10ms, [outcome]() mutable { outcome.succeed(7); });
        auto bounded = outcome.waitFor(30ms);
        auto unbounded = outcome.wait();
        blockPastBothDeadlines();
        const std::optional<int> got = await(std::move(bounded));
        // The settle came first in that turn, so the bounded waiter sees the value.
        EXPECT_EQ(got, std::optional<int>(7));
        EXPECT_EQ(await(std::move(unbounded)), 7);
        drainQueuedCalls();
    }
}
