// A pacing thread asks for prompt wake-ups: the finest timer slack, and the lowest real-time
// priority where the system grants it (not inherited by what the thread starts). Where it is
// refused, the thread's policy and nice value stay what they were.

#include "platform/ThreadWakeups.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace tw;

namespace {

// Takes CAP_SYS_NICE out of the calling thread's effective set (capabilities are per thread):
// from then on only the real-time priority limit decides.
void dropNiceCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
}

pid_t threadID() { return pid_t(::syscall(SYS_gettid)); }

// The policy a process forked from the calling thread starts with.
int childPolicy()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::sched_getscheduler(0));
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ThreadWakeups, RealTimeWhereGrantedElseTheSameThreadWithFinerTimers)
{
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_RTPRIO, &original), 0);
    struct Case {
        const char *name;
        bool nicePrivilege;
        rlim_t priorityLimit;
        bool realtime;
    } cases[] = {
        {"privileged", true, 0, true},
        {"allowed by the real-time priority limit", false, 1, true},
        {"refused", false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const rlimit limit{c.priorityLimit, c.priorityLimit};
        if (::setrlimit(RLIMIT_RTPRIO, &limit) != 0) {
            std::printf("[ SKIPPED  ] %s: the real-time priority limit cannot be set here\n", c.name);
            continue;
        }
        std::thread([&c] {
            if (!c.nicePrivilege)
                dropNiceCapability();
            // Whether this system grants real-time at all to such a thread (containers often do not).
            sched_param probe{1};
            if (c.realtime && ::sched_setscheduler(0, SCHED_RR, &probe) != 0) {
                std::printf("[ SKIPPED  ] %s: real-time scheduling is not granted here\n", c.name);
                return;
            }
            probe.sched_priority = 0;
            ASSERT_EQ(::sched_setscheduler(0, SCHED_OTHER, &probe), 0);
            // Lowering a thread's own priority needs no privilege; a refusal must not undo it.
            ASSERT_EQ(::setpriority(PRIO_PROCESS, threadID(), 5), 0);

            EXPECT_TRUE(askForPromptWakeups());
            // Recent kernels give a real-time thread's timers no slack at all.
            EXPECT_LE(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
            sched_param param{};
            int policy = -1;
            ASSERT_EQ(::pthread_getschedparam(::pthread_self(), &policy, &param), 0);
            if (c.realtime) {
                EXPECT_EQ(::sched_getscheduler(0), SCHED_RR | SCHED_RESET_ON_FORK);
                EXPECT_EQ(param.sched_priority, 1);
                EXPECT_EQ(childPolicy(), SCHED_OTHER);
            } else {
                EXPECT_EQ(policy, SCHED_OTHER);
                EXPECT_EQ(::getpriority(PRIO_PROCESS, threadID()), 5);
            }
        }).join();
    }
    ::setrlimit(RLIMIT_RTPRIO, &original);
}
