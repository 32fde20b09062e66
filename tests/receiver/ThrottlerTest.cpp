/*
 * Checks a rate limiter that sends a first value at once and folds a burst into one later send of
 * the newest value. The gate's decisions are tested alone, with times passed in as numbers. The
 * whole throttler then runs on a hand-moved clock, where a trailing send fires when the test calls
 * runScheduled. The last test uses the default scheduler and the real event loop.
 */
#include "receiver/Throttler.h"

#include "tests/support/Await.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

// A clock and a scheduler the test moves by hand.
struct ManualTime {
    double now = 10.0;
    std::vector<std::pair<double, std::function<void()>>> scheduled;

    std::function<double()> clock()
    {
        // The closure holds a pointer to this object, so the object must stay in place for as long
        // as a throttler uses it.
        return [this] { return now; };
    }
    ThrottleScheduler scheduler()
    {
        return [this](double delay, std::function<void()> fire) {
            scheduled.emplace_back(delay, std::move(fire));
        };
    }
    void runScheduled()
    {
        // The list is emptied before anything fires, so a callback that schedules again adds to a
        // fresh list and does not disturb the loop.
        auto due = std::move(scheduled);
        scheduled.clear();
        for (auto &entry : due)
            entry.second();
    }
};

struct ThrottlerFixture : ::testing::Test {
    // Declared before the throttler and so destroyed after it, which keeps the clock and scheduler
    // closures valid.
    ManualTime time;
    std::vector<double> sent;
    std::unique_ptr<Throttler<double>> throttler = std::make_unique<Throttler<double>>(
        0.15, [this](const double &v) { sent.push_back(v); }, time.clock(), time.scheduler());
};

TEST(ThrottleStateTest, GateDecidesSendScheduleAndCoalesce)
{
    ThrottleState<int> state(0.15);
    EXPECT_TRUE(state.gate(1, 10.0).isSend());
    auto scheduled = state.gate(2, 10.05);
    ASSERT_TRUE(scheduled.isSchedule());
    // The wait is what remains of the interval: 0.15 - (10.05 - 10.0) = 0.10.
    EXPECT_NEAR(std::get<ThrottleDecision<int>::Schedule>(scheduled.kind).delaySeconds, 0.10,
                1e-9);
    // The third value replaces the second as pending, and the time of the last send stays put.
    EXPECT_TRUE(state.gate(3, 10.10).isCoalesce());
    EXPECT_EQ(state.pending, 3);
    EXPECT_EQ(state.lastSentAt, 10.0);

    // Exactly one interval after the last send goes out at once and clears the pending value.
    auto exact = state.gate(4, 10.15);
    ASSERT_TRUE(exact.isSend());
    EXPECT_EQ(std::get<ThrottleDecision<int>::Send>(exact.kind).value, 4);
    EXPECT_FALSE(state.pending.has_value());
}

TEST(ThrottleStateTest, NonNumericClockSendsAtOnceAndEqualityIsFieldWise)
{
    ThrottleState<int> state(0.15);
    // A NaN time must not jam the gate, neither for this value nor for the next one at a normal
    // time.
    EXPECT_TRUE(state.gate(1, std::nan("")).isSend());
    EXPECT_TRUE(state.gate(2, 10.0).isSend());

    ThrottleState<int> a(0.15), b(0.15);
    EXPECT_EQ(a, b);
    a.pending = 1;
    b.pending = 2;
    EXPECT_NE(a, b);
}

TEST_F(ThrottlerFixture, FirstValueIsSentAtOnceWithoutSchedulingAnything)
{
    throttler->submit(-30.0);
    EXPECT_EQ(sent, std::vector<double>{-30.0});
    EXPECT_TRUE(time.scheduled.empty());
}

TEST_F(ThrottlerFixture, BurstCollapsesIntoOneTrailingSendOfTheLastValue)
{
    throttler->submit(1);
    time.now = 10.05;
    throttler->submit(2);
    time.now = 10.08;
    throttler->submit(3);
    time.now = 10.10;
    throttler->submit(4);
    ASSERT_EQ(time.scheduled.size(), 1u);
    EXPECT_NEAR(time.scheduled[0].first, 0.10, 1e-9);

    time.now = 10.16;
    time.runScheduled();
    EXPECT_EQ(sent, (std::vector<double>{1, 4}));
    // The trailing send starts the next interval at its own time.
    EXPECT_EQ(throttler->state().lastSentAt, 10.16);
    time.now = 10.20;
    throttler->submit(5);
    // runScheduled emptied the list, so this one entry is new: 10.16 + 0.15 - 10.20 = 0.11.
    ASSERT_EQ(time.scheduled.size(), 1u);
    EXPECT_NEAR(time.scheduled[0].first, 0.11, 1e-9);
}

TEST_F(ThrottlerFixture, LateValueWhilePendingIsSentAndTrailingSendFindsNothing)
{
    throttler->submit(1);
    time.now = 10.05;
    throttler->submit(2);
    time.now = 10.30; // main thread was busy past the interval
    throttler->submit(3);
    time.runScheduled();
    EXPECT_EQ(sent, (std::vector<double>{1, 3}));
}

TEST_F(ThrottlerFixture, ReleasedThrottlerSendsNothingLater)
{
    throttler->submit(1);
    time.now = 10.05;
    throttler->submit(2);
    // The scheduled callback outlives the throttler here and must do nothing when it fires.
    throttler.reset();
    time.runScheduled();
    EXPECT_EQ(sent, std::vector<double>{1});
}

TEST(ThrottlerTimerTest, DefaultSchedulerDeliversTrailingValueOnTheEventLoop)
{
    std::vector<int> sent;
    Throttler<int> throttler(0.02, [&sent](const int &v) { sent.push_back(v); });
    throttler.submit(1);
    throttler.submit(2);
    throttler.submit(3);
    EXPECT_EQ(sent, std::vector<int>{1});
    EXPECT_TRUE(test::waitUntil([&] { return sent.size() == 2; }));
    EXPECT_EQ(sent, (std::vector<int>{1, 3}));
}

} // namespace
} // namespace tw
