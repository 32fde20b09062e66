#pragma once
// ConnectionRegistry: the open connections of one listener, by id, so that stopping the
// server can close them all. Used on the server's thread only.

#include <QHash>

namespace tw {

class HTTPConnection;

class ConnectionRegistry {
public:
    void add(quint64 id, HTTPConnection *connection) { items_.insert(id, connection); }
    void remove(quint64 id) { items_.remove(id); }
    HTTPConnection *find(quint64 id) const { return items_.value(id, nullptr); }
    int size() const { return static_cast<int>(items_.size()); }
    // Empties the registry and closes every connection that was in it.
    void cancelAll();

private:
    QHash<quint64, HTTPConnection *> items_;
};

} // namespace tw
