#pragma once
// Asks the kernel to wake the calling thread on time, for a thread that sleeps until fixed
// moments and works briefly at each (a packet pacer).

namespace tw {

// Makes the calling thread's timers fire at the asked moment (a timer slack of 1 ns instead of
// the default 50 us), then asks for the lowest real-time priority (round-robin at 1: ahead of
// every ordinary thread, behind every other real-time one), which the system grants to
// privileged processes and to users whose real-time priority limit allows it; threads and
// processes started from the thread begin ordinary again. Where that is refused, the thread
// keeps its policy and nice value and only asks for a short scheduler slice, so that on waking
// it runs ahead of a longer-running thread instead of after that thread's slice ends (kernels
// from 6.12). Best effort: false when nothing applied.
bool askForPromptWakeups();

} // namespace tw
