#pragma once
// isLoopbackPeer: whether a caller's address is this machine's own (the localhost-only check).

#include <QHostAddress>
#include <QString>

namespace tw {

// 127.0.0.0/8, ::1, and IPv4-mapped IPv6 addresses whose IPv4 part is in 127.0.0.0/8.
bool isLoopbackPeer(const QHostAddress &address);
// The same for a host text; also the name "localhost" (exactly, lower case). Other names fail.
bool isLoopbackPeer(const QString &host);

} // namespace tw
