/*
 * Tracks connections by id through plain pointers that it never deletes. Lookups and counts leave
 * the map alone; cancelAll empties it.
 */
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
    // The map runs in ascending id order, so the first connection found in the Reading phase is
    // the earliest admitted.
    for (const auto &[id, connection] : items_) {
        if (connection->phase() == HTTPConnection::Phase::Reading)
            return connection;
    }
    return nullptr;
}

int ConnectionRegistry::count(const std::function<bool(const HTTPConnection &)> &matches) const
{
    int found = 0;
    for (const auto &[id, connection] : items_)
        found += matches(*connection) ? 1 : 0;
    return found;
}

void ConnectionRegistry::forEach(const std::function<void(HTTPConnection &)> &visit) const
{
    // A copy: a visited connection may close and leave the registry.
    const std::map<quint64, HTTPConnection *> visiting = items_;
    for (const auto &[id, connection] : visiting)
        visit(*connection);
}

void ConnectionRegistry::cancelAll()
{
    // Emptied before the first cancel, so a connection that removes itself while closing finds no
    // entry and cannot disturb this loop.
    const std::map<quint64, HTTPConnection *> taken = std::exchange(items_, {});
    for (const auto &[id, connection] : taken)
        connection->cancel();
}

} // namespace tw
