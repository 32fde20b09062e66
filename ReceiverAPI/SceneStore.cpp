/*
 * Holds what stores share: the name comparison and a mutex-guarded change listener.
 */
#include "ReceiverAPI/SceneStore.h"

#include "platform/UnicodeText.h"

namespace tw {

bool SceneStore::namesMatch(const QString &a, const QString &b)
{
    return unicode::equalsIgnoringCase(unicode::trimmedWhiteSpace(a), unicode::trimmedWhiteSpace(b));
}

void SceneStore::setChangeListener(ChangeListener listener)
{
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void SceneStore::notifyChanged()
{
    // Held during the call, so setChangeListener waits for a running listener to finish.
    std::lock_guard lock(listenerMutex_);
    if (listener_)
        listener_();
}

} // namespace tw
