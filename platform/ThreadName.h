#pragma once
// Names the calling thread as tools (top, /proc, debuggers) show it; at most 15 characters.

namespace tw {

void setCurrentThreadName(const char *name);

} // namespace tw
