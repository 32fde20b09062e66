#include "platform/ThreadWakeups.h"

#include <linux/sched/types.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tw {

namespace {

// The finest the kernel takes (0 would mean its default of 50 us).
constexpr unsigned long kTimerSlackNs = 1;
// The shortest slice the scheduler accepts; a pacer's work per wake-up is far shorter.
constexpr __u64 kSliceNs = 100'000;

bool readAttributes(sched_attr &attr) { return ::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0; }

bool writeAttributes(sched_attr attr)
{
    attr.size = sizeof attr;
    return ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

} // namespace

bool askForPromptWakeups()
{
    const bool slack = ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0) == 0;
    sched_attr attr{};
    if (!readAttributes(attr) || attr.sched_policy != SCHED_NORMAL)
        return slack; // a policy chosen for the thread already is kept
    // Only the slice changes: nice value and flags are kept as read.
    attr.sched_runtime = kSliceNs;
    return writeAttributes(attr) || slack;
}

} // namespace tw
