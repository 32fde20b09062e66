/*
 * Checks how many volume steps the limiter lets through per zone within a sliding window, with
 * time moved by hand so that no test sleeps. A check yields nothing when the steps are allowed,
 * otherwise the time to wait.
 */
#include "ReceiverAPI/VolumeRateLimiter.h"

#include <gtest/gtest.h>

using tw::VolumeRateLimiter;
using tw::ReceiverAPI::Zone;

namespace {

struct ManualClock {
    double now = 0;
    VolumeRateLimiter::Clock clock()
    {
        // The function reads this object on each call, so the clock must outlive the limiter and
        // stay in place.
        return [this] { return now; };
    }
};

TEST(VolumeRateLimiter, FiveAllowedThenWaitForTheOldest)
{
    ManualClock time;
    VolumeRateLimiter limiter(5, 1.0, time.clock());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(limiter.check(Zone::main, 1), std::nullopt);
    EXPECT_EQ(limiter.check(Zone::main, 1), 1.0);
    EXPECT_EQ(limiter.check(Zone::zone2, 1), std::nullopt); // zones are counted apart
}

TEST(VolumeRateLimiter, WindowSlidesAndRefusalsRecordNothing)
{
    ManualClock time{10.0};
    VolumeRateLimiter limiter(5, 1.0, time.clock());
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(limiter.check(Zone::main, 1), std::nullopt);
    time.now = 10.4;
    // The steps taken at 10.0 leave the window at 11.0, so 0.6 remains at 10.4.
    EXPECT_NEAR(limiter.check(Zone::main, 1).value(), 0.6, 1e-9);
    time.now = 10.9;
    EXPECT_NEAR(limiter.check(Zone::main, 1).value(), 0.1, 1e-9); // retries do not extend the wait
    time.now = 11.0; // all five are exactly one window old
    EXPECT_EQ(limiter.check(Zone::main, 1), std::nullopt);
}

TEST(VolumeRateLimiter, LimitsAndCounts)
{
    ManualClock time{5};
    VolumeRateLimiter none(0, 1.0, time.clock());
    EXPECT_EQ(none.check(Zone::main, 1), 1.0);
    EXPECT_EQ(none.check(Zone::main, 0), std::nullopt);

    VolumeRateLimiter five(5, 2.0, time.clock());
    // Six can never fit a limit of five; the answer is the whole window, and nothing is recorded,
    // so five still pass next.
    EXPECT_EQ(five.check(Zone::main, 6), 2.0);
    EXPECT_EQ(five.check(Zone::main, 5), std::nullopt);

    VolumeRateLimiter zeroWindow(1, 0.0, time.clock());
    EXPECT_EQ(zeroWindow.check(Zone::main, 1), std::nullopt);
    EXPECT_EQ(zeroWindow.check(Zone::main, 1), std::nullopt);
    // Even with an empty window, a refusal gives a wait above zero.
    EXPECT_EQ(zeroWindow.check(Zone::main, 2), 0.001);
}

} // namespace
