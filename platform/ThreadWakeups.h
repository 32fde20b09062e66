#pragma once
// Asks the kernel to wake the calling thread on time, for a thread that sleeps until fixed
// moments and works briefly at each (a packet pacer). Its priority and share of the CPU stay
// as they are.

namespace tw {

// Sets the thread's timer slack to 1 us (timers fire within 1 us of the asked moment instead of
// the default 50 us) and asks the scheduler for a short slice, so that on waking the thread
// runs ahead of a longer-running thread instead of after that thread's slice ends (kernels
// from 6.12; earlier kernels keep their default). Best effort: false when neither applied.
bool askForPromptWakeups();

} // namespace tw
