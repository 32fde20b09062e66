#include "platform/ThreadWakeups.h"

#include <linux/sched/types.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr unsigned long kTimerSlackNs = 1000;
// The shortest slice the scheduler accepts; a pacer's work per wake-up is far shorter.
constexpr __u64 kSliceNs = 100'000;

} // namespace

bool askForPromptWakeups()
{
    const bool slack = ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0) == 0;
    // Only the slice changes: policy, nice value and flags are read back and kept.
    sched_attr attr{};
    bool slice = ::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0 && attr.sched_policy == SCHED_NORMAL;
    if (slice) {
        attr.size = sizeof attr;
        attr.sched_runtime = kSliceNs;
        slice = ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
    }
    return slack || slice;
}

} // namespace tw
