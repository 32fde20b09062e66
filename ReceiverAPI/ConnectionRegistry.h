#pragma once
// ConnectionRegistry: the open connections of one listener, by id (ids grow with the time of
// arrival), so that stopping the server can close them all and a full server can find the
// caller that has waited longest without sending its request. Used on the server's thread only.

#include <QtGlobal>

#include <functional>
#include <map>

namespace tw {

class HTTPConnection;

class ConnectionRegistry {
public:
    void add(quint64 id, HTTPConnection *connection) { items_.emplace(id, connection); }
    void remove(quint64 id) { items_.erase(id); }
    HTTPConnection *find(quint64 id) const;
    int size() const { return static_cast<int>(items_.size()); }
    // The earliest admitted connection still waiting for its request to arrive; none when
    // every open connection has a complete request (or is past it).
    HTTPConnection *longestWaitingForRequest() const;
    // How many connections match.
    int count(const std::function<bool(const HTTPConnection &)> &matches) const;
    void forEach(const std::function<void(HTTPConnection &)> &visit) const;
    // Empties the registry and closes every connection that was in it.
    void cancelAll();

private:
    std::map<quint64, HTTPConnection *> items_;
};

} // namespace tw
