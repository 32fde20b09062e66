#pragma once
// The BSD sockets of an AirPlay session: a blocking TCP connect with a time-out, UDP sockets
// bound to any port, and their local addresses. Failures throw RAOPError.

#include <QString>

#include <netinet/in.h>

namespace tw {

// strerror's text for an errno value.
QString systemErrorText(int error);

// A connected, blocking TCP socket (no SIGPIPE, no Nagle delay).
int connectTCP(const sockaddr_in &address, double timeoutSeconds);

// The dotted IPv4 address the socket is bound to.
QString localIPv4Address(int socket);

// A UDP socket bound to any local address and port.
int makeUDPSocket();

// The local port of a bound socket.
quint16 localPort(int socket);

// The receive and the send time-out, both the same.
void setSocketTimeouts(int socket, double seconds);

// Closes the descriptor if it is open and marks it closed.
void closeSocket(int &socket);

} // namespace tw
