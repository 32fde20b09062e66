#include "ReceiverAPI/ConnectionRegistry.h"

#include "ReceiverAPI/HTTPConnection.h"

namespace tw {

void ConnectionRegistry::cancelAll()
{
    const QHash<quint64, HTTPConnection *> taken = std::exchange(items_, {});
    for (HTTPConnection *connection : taken)
        connection->cancel();
}

} // namespace tw
