#include "ReceiverAPI/ConnectionRegistry.h"

#include "ReceiverAPI/HTTPConnection.h"

#include <utility>

namespace tw {

HTTPConnection *ConnectionRegistry::find(quint64 id) const
{
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second;
}

HTTPConnection *ConnectionRegistry::longestWaitingForRequest() const
{
    for (const auto &[id, connection] : items_) {
        if (connection->phase() == HTTPConnection::Phase::Reading)
            return connection;
    }
    return nullptr;
}

void ConnectionRegistry::cancelAll()
{
    const std::map<quint64, HTTPConnection *> taken = std::exchange(items_, {});
    for (const auto &[id, connection] : taken)
        connection->cancel();
}

} // namespace tw
