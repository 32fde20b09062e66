#include "platform/PollEventDispatcher.h"

// Qt names its poll(2) dispatcher only in a private header; the class is exported and has
// stayed the same through Qt 6.
#include <QtCore/private/qeventdispatcher_unix_p.h>

namespace tw {

QAbstractEventDispatcher *newPollEventDispatcher()
{
    return new QEventDispatcherUNIX;
}

} // namespace tw
