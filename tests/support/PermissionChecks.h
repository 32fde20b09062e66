#pragma once
// Holding a test to file permissions as any user is held, root included: while it lives, the
// calling thread lacks the capabilities that let root read, write and enter any folder
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). They stay permitted and come back at the end.
// Capabilities belong to a thread: only what this thread does is checked.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tw::test {

class ScopedPermissionChecks {
public:
    ScopedPermissionChecks()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            held[capability / 32].effective &= ~(1u << (capability % 32));
        active_ = ::syscall(SYS_capset, &header_, held) == 0;
    }
    ~ScopedPermissionChecks()
    {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    ScopedPermissionChecks(const ScopedPermissionChecks &) = delete;
    ScopedPermissionChecks &operator=(const ScopedPermissionChecks &) = delete;

    // Whether the capabilities could be dropped (or this thread never had them).
    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace tw::test
