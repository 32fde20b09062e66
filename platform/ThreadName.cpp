/*
 * Names longer than 15 characters are refused, leaving the old name.
 */
#include "platform/ThreadName.h"

#include <pthread.h>

namespace tw {

void setCurrentThreadName(const char *name) { pthread_setname_np(pthread_self(), name); }

} // namespace tw
