// A pacing thread asks for prompt wake-ups without gaining priority: its nice value and
// scheduling policy stay what they were, only its timer slack (and, where the kernel has
// them, its slice) change.

#include "platform/ThreadWakeups.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

using namespace tw;

TEST(ThreadWakeups, TightensTimersAndKeepsPriority)
{
    for (int nice : {0, 5}) {
        SCOPED_TRACE(nice);
        std::thread([nice] {
            // Lowering a thread's own priority needs no privilege; the call must not undo it.
            ASSERT_EQ(::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), nice), 0);
            EXPECT_TRUE(askForPromptWakeups());
            EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1000);
            EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
            EXPECT_EQ(::getpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid))), nice);
        }).join();
    }
}
