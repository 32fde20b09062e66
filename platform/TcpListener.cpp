/*
 * Opens a listening socket, hands its descriptor to a watcher and turns the watcher's callback
 * into connectionsWaiting(). The signal takes nothing from the backlog; the owner does that with
 * accept(), one connection per call. Listening again first closes the current socket, and a failed
 * listen() leaves the listener closed with port 0. The sockets are non-blocking, so accept()
 * returns at once when nobody waits.
 */
#include "platform/TcpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw {

namespace {

QString systemText(int errorCode)
{
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

int openSocket(int family)
{
    // Close-on-exec is set in the same call, so a child process started meanwhile by another
    // thread cannot inherit the descriptor.
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

} // namespace

TcpListener::TcpListener(QObject *parent) : QObject(parent) {}

TcpListener::~TcpListener()
{
    close();
}

namespace {

// Binds a new socket of the address's family and listens; returns the descriptor, or -1 with
// errno set. `any` binds every address (IPv6 sockets then take IPv4 callers too).
int bindAndListen(const QHostAddress &address, bool any, bool ipv6, quint16 port, int backlog)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    const int fd = openSocket(ipv6 ? AF_INET6 : AF_INET);
    if (fd < 0)
        return -1;
    if (ipv6) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = any ? Q_IPV6ADDR{} : address.toIPv6Address();
        std::memcpy(&a6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof(sockaddr_in6);
        // Set either way, since the system's default can differ: 0 lets one socket on Any serve
        // IPv4 callers as well, 1 keeps AnyIPv6 to IPv6.
        const int v6only = address == QHostAddress::AnyIPv6 ? 1 : 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&storage);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        a4->sin_addr.s_addr = any ? htonl(INADDR_ANY) : htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    // Without this, bind can fail with EADDRINUSE after a restart while old connections on the
    // port are still in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, backlog) != 0) {
        // close may overwrite errno, which listen() needs for its fallback and its error text.
        const int code = errno;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

} // namespace

bool TcpListener::listen(const QHostAddress &address, quint16 port, int backlog, QString *error)
{
    close();
    const bool any = address == QHostAddress::Any || address == QHostAddress::AnyIPv6;
    const bool ipv6 = any || address.protocol() == QAbstractSocket::IPv6Protocol;
    int fd = bindAndListen(address, any, ipv6, port, backlog);
    // Only Any falls back to IPv4; AnyIPv6 asked for IPv6 alone, so its failure is reported. Other
    // errors, such as a port in use, are not retried.
    if (fd < 0 && any && address == QHostAddress::Any
        && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL || errno == EPROTONOSUPPORT))
        fd = bindAndListen(address, any, false, port, backlog); // a system without IPv6
    if (fd < 0) {
        if (error)
            *error = systemText(errno);
        return false;
    }
    // With port 0 the kernel picks the port, so the real one is read back from the socket, in
    // network byte order.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLength);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    socket_.watch(fd, this, [this] { Q_EMIT connectionsWaiting(); });
    return true;
}

void TcpListener::close()
{
    socket_.close();
    port_ = 0;
}

TcpListener::AcceptResult TcpListener::accept(Accepted *out, int *errorCode)
{
    if (!socket_.isOpen()) {
        *errorCode = EBADF;
        return AcceptResult::Failed;
    }
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(socket_.fd(), reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // A connection announced earlier may be gone by now; that is no failure, and *errorCode
        // stays untouched.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return AcceptResult::NoneWaiting;
        *errorCode = errno;
        return AcceptResult::Failed;
    }
    out->descriptor = fd;
    out->peer = QHostAddress(reinterpret_cast<const sockaddr *>(&peer));
    out->peerPort = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port)
                                               : ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port);
    return AcceptResult::Accepted;
}

bool TcpListener::hasWaiting() const
{
    if (!socket_.isOpen())
        return false;
    // The zero timeout makes poll answer at once, and the connection stays in the backlog.
    pollfd entry{socket_.fd(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

void TcpListener::setNotifying(bool enabled)
{
    socket_.setNotifying(enabled);
}

bool TcpListener::isNotifying() const
{
    return socket_.isNotifying();
}

bool TcpListener::isResourceShortage(int errorCode)
{
    // EMFILE is the process's own descriptor limit, ENFILE the whole system's.
    return errorCode == EMFILE || errorCode == ENFILE || errorCode == ENOBUFS || errorCode == ENOMEM;
}

} // namespace tw
