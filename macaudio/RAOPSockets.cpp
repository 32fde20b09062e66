/*
 * Opens the session's TCP and UDP sockets and answers questions about their local ends. A
 * descriptor returned from here belongs to the caller, who ends it with closeSocket; on a failed
 * connect or bind it is closed before the error is thrown. The connect switches to non-blocking
 * mode only while it waits, so later reads and writes block, within whatever limits
 * setSocketTimeouts gives them.
 */
#include "macaudio/RAOPSockets.h"

#include "macaudio/RAOPError.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {

QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int connectTCP(const sockaddr_in &address, double timeoutSeconds)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        throw RAOPError::network(QStringLiteral("socket: ") + systemErrorText(errno));
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The original flags are kept so that both successful paths can put blocking mode back.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // The error is built before this runs, so errno has been read before close can change it.
    auto fail = [&fd](RAOPError error) {
        closeSocket(fd);
        return error;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        ::fcntl(fd, F_SETFL, flags);
        return fd;
    }
    // EINPROGRESS means the handshake has begun and poll can wait for it; any other value is a
    // final failure.
    if (errno != EINPROGRESS)
        throw fail(RAOPError::network(QStringLiteral("connect: ") + systemErrorText(errno)));
    pollfd p{fd, POLLOUT, 0};
    // 2.5 seconds becomes 2500 ms. A negative time-out becomes 0, a single immediate check, and
    // the upper limit keeps the value within int.
    const int timeoutMs = int(std::clamp(timeoutSeconds * 1000, 0.0, 2.0e9));
    int ready;
    do
        ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready != 1)
        throw fail(RAOPError::timeout(QStringLiteral("connect")));
    // A socket turns writable when the connect ends, even if it failed, so the outcome must be
    // read from SO_ERROR.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0)
        throw fail(RAOPError::network(QStringLiteral("connect: ") + systemErrorText(error)));
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

namespace {

sockaddr_in localAddress(int socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        throw RAOPError::network(QStringLiteral("getsockname failed"));
    return local;
}

} // namespace

QString localIPv4Address(int socket)
{
    const sockaddr_in local = localAddress(socket);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

int makeUDPSocket()
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        throw RAOPError::network(QStringLiteral("socket: ") + systemErrorText(errno));
    // The port stays 0, which lets the system pick a free one; localPort tells which it was.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0) {
        // Saved first, because closing the socket may overwrite errno.
        const int error = errno;
        closeSocket(fd);
        throw RAOPError::network(QStringLiteral("bind: ") + systemErrorText(error));
    }
    return fd;
}

quint16 localPort(int socket) { return ntohs(localAddress(socket).sin_port); }

void setSocketTimeouts(int socket, double seconds)
{
    timeval tv{};
    // Whole seconds and the remainder are split: 2.5 gives 2 s and 500000 µs. Zero in both fields
    // means no time-out.
    tv.tv_sec = time_t(seconds);
    tv.tv_usec = suseconds_t(std::lround((seconds - double(tv.tv_sec)) * 1e6));
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void closeSocket(int &socket)
{
    if (socket >= 0)
        ::close(socket);
    // The caller's variable is reset, so a repeated call does not close a descriptor number that
    // has since been reused.
    socket = -1;
}

} // namespace tw
