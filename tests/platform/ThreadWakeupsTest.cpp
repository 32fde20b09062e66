// A pacing thread asks for prompt wake-ups: the finest timer slack and a short scheduler slice,
// in the class and at the nice value it had, even where a real-time class would be granted.
// A class chosen for the thread before is left alone.

#include "platform/ThreadWakeups.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

using namespace tw;

namespace {

pid_t threadID() { return pid_t(::syscall(SYS_gettid)); }

// The kernel's scheduling attributes of a thread, as far as the tests read them (the first
// version of the layout; <linux/sched/types.h> clashes with <sched.h>).
struct SchedAttributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;
    uint64_t deadline;
    uint64_t period;
};

SchedAttributes attributes()
{
    SchedAttributes attr{};
    EXPECT_EQ(::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0), 0);
    return attr;
}

} // namespace

TEST(ThreadWakeups, FinerTimersAndAShortSliceInTheThreadsOwnClass)
{
    std::thread([] {
        // Lowering a thread's own priority needs no privilege.
        ASSERT_EQ(::setpriority(PRIO_PROCESS, threadID(), 5), 0);
        const uint64_t defaultSlice = attributes().runtime;

        EXPECT_TRUE(askForPromptWakeups());
        EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
        const SchedAttributes after = attributes();
        EXPECT_EQ(after.policy, uint32_t(SCHED_OTHER)); // not real-time, even for root
        EXPECT_EQ(::getpriority(PRIO_PROCESS, threadID()), 5);
        if (defaultSlice == 0)
            std::printf("[ SKIPPED  ] this kernel keeps no slice per thread\n");
        else
            EXPECT_EQ(after.runtime, 100'000u);
    }).join();
}

TEST(ThreadWakeups, AClassChosenBeforeIsKept)
{
    std::thread([] {
        sched_param batch{0};
        ASSERT_EQ(::sched_setscheduler(0, SCHED_BATCH, &batch), 0);
        askForPromptWakeups();
        EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
        EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
    }).join();
}
