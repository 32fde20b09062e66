#pragma once
// Asks the kernel to wake the calling thread on time, for a thread that sleeps until fixed
// moments and works briefly at each (a packet pacer).

namespace tw {

// Makes the calling thread's timers fire at the asked moment (a timer slack of 1 ns instead of
// the default 50 us) and, for an ordinary thread, asks for a short scheduler slice, so that on
// waking it runs ahead of a longer-running thread instead of after that thread's slice ends
// (kernels from 6.12). The thread keeps its class and nice value: a real-time class would keep
// a woken thread waiting on its own core behind whatever runs there in the kernel, where an
// ordinary thread is placed on an idle core. A class chosen for the thread already is kept.
// Best effort: false when nothing applied.
bool askForPromptWakeups();

} // namespace tw
