#include "ReceiverAPI/SceneStore.h"

#include "platform/UnicodeText.h"

namespace tw {

bool SceneStore::namesMatch(const QString &a, const QString &b)
{
    return unicode::equalsIgnoringCase(unicode::trimmedWhiteSpace(a), unicode::trimmedWhiteSpace(b));
}

} // namespace tw
