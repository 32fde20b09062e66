#pragma once
// The receiver store's connection state: idle, connecting, connected, or failed with the
// user-facing error text.

#include <QString>

namespace tw {

struct ConnectionState {
    enum class Kind { failed, idle, connecting, connected };
    Kind kind = Kind::idle;
    QString error; // failed only

    static ConnectionState failed(QString text) { return {Kind::failed, std::move(text)}; }
    static ConnectionState idle() { return {Kind::idle, {}}; }
    static ConnectionState connecting() { return {Kind::connecting, {}}; }
    static ConnectionState connected() { return {Kind::connected, {}}; }

    bool isConnected() const { return kind == Kind::connected; }
    friend bool operator==(const ConnectionState &, const ConnectionState &) = default;
};

} // namespace tw
