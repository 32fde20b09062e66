/*
 * Serves HTTP over raw sockets so that it can break the protocol in chosen ways: endless bodies or
 * headers, single bytes at a time, silence, or a reset. One thread accepts connections and starts
 * a further thread for each, which reads request heads and answers by the mode set at that moment.
 * The threads share the list of open sockets under mutex_, and a stop flag that their loops test.
 * The destructor shuts the sockets down to wake blocked calls, then joins the threads.
 */
#include "tests/fakes/FaultyReceiver.h"

#include <algorithm>
#include <utility>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::test {
namespace {

const QByteArray kBody = R"({"response_code":0,"power":"on","model_name":"Faulty"})";

QByteArray normalReply()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(kBody.size())
           + "\r\n\r\n" + kBody;
}

// The head of an endless reply, and what it repeats after it.
std::pair<QByteArray, QByteArray> endless(FaultyReceiver::Mode mode)
{
    const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    switch (mode) {
    case FaultyReceiver::Mode::EndlessChunked:
        // The chunk size is hexadecimal: 10000 is 0x10000, or 65536 bytes, the length of the
        // filler. Each repeat is thus a valid chunk, and the closing zero chunk never comes.
        return {status + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n"};
    case FaultyReceiver::Mode::EndlessLength:
        return {status + "Content-Length: 1099511627776\r\n\r\n", QByteArray(0x10000, ' ')};
    case FaultyReceiver::Mode::HugeHeader:
        return {status + "X-Filler: ", QByteArray(0x10000, 'a')};
    default:
        return {status + "Connection: close\r\n\r\n", QByteArray(0x10000, ' ')};
    }
}

// Waits up to the given time for the socket to become readable; false on a time-out.
bool waitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    // A hang-up or socket error also counts as readable, so callers must still call recv() to tell
    // data from a closed connection.
    return ::poll(&entry, 1, timeoutMs) > 0;
}

} // namespace

FaultyReceiver::FaultyReceiver()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The port stays zero, so the system picks a free one and getsockname() reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(listenFd_, 64) == 0
        && ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultyReceiver::~FaultyReceiver()
{
    // Set before the lock is taken: a connection accepted meanwhile is either in the list already
    // and shut down here, or acceptLoop() sees the flag and closes it.
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    {
        // Released before the joins, since serve() needs the same mutex to finish.
        std::lock_guard lock(mutex_);
        for (int fd : connections_)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Joined first, because the acceptor adds to threads_; after this the list no longer changes.
    acceptor_.join();
    for (std::thread &thread : threads_)
        thread.join();
    ::close(listenFd_);
}

QByteArray FaultyReceiver::host() const
{
    return "127.0.0.1:" + QByteArray::number(port_);
}

void FaultyReceiver::acceptLoop()
{
    while (!stopping_) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a client gone before it was accepted is no reason to stop.
            // Other errors end the loop, including the one caused by the destructor's shutdown.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        connections_.push_back(fd);
        ++open_;
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

bool FaultyReceiver::sendAll(int fd, const char *data, size_t size)
{
    while (size > 0 && !stopping_) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent_ += n;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

// True means the connection still stands, either at the limit or on stopping. The pattern must not
// be empty, or the total would never grow.
bool FaultyReceiver::sendEndless(int fd, const QByteArray &pattern)
{
    for (qint64 total = 0; total < kEndlessLimit && !stopping_; total += pattern.size()) {
        if (!sendAll(fd, pattern.constData(), static_cast<size_t>(pattern.size())))
            return false;
    }
    return true;
}

void FaultyReceiver::serve(int fd)
{
    // One request per connection is enough for a client that is told to close; further
    // requests on a kept connection are answered alike.
    QByteArray received;
    char buffer[4096];
    while (!stopping_) {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            received.append(buffer, n);
            continue;
        }
        // Bytes after the head stay in the buffer as the start of the next request, so requests
        // sent together are answered without another recv().
        received.remove(0, headEnd + 4);
        ++requests_;
        const QByteArray reply = normalReply();
        bool open = true;
        switch (mode_.load()) {
        case Mode::Normal:
            open = sendAll(fd, reply.constData(), static_cast<size_t>(reply.size()));
            break;
        case Mode::EndlessChunked:
        case Mode::EndlessLength:
        case Mode::EndlessUnframed:
        case Mode::HugeHeader: {
            const auto [head, pattern] = endless(mode_);
            open = sendAll(fd, head.constData(), static_cast<size_t>(head.size())) && sendEndless(fd, pattern);
            break;
        }
        case Mode::Drip:
            for (qsizetype i = 0; open && i < reply.size() && !stopping_; ++i) {
                // MSG_PEEK leaves a further request's bytes for the main loop; a result of 0 means
                // the client closed.
                open = sendAll(fd, reply.constData() + i, 1);
                // Wakes early when the client goes away.
                if (waitReadable(fd, dripMs_) && ::recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT) == 0)
                    open = false;
            }
            break;
        case Mode::Hang:
            while (!stopping_ && open) {
                // Whatever the client sends is read and dropped. The 100 ms limit lets the loop
                // notice stopping_.
                if (waitReadable(fd, 100)) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    open = n > 0 || (n < 0 && errno == EINTR);
                }
            }
            break;
        case Mode::ResetMidReply: {
            // The reply is 125 bytes, so 62 go out and the cut falls inside the Content-Length
            // header.
            sendAll(fd, reply.constData(), static_cast<size_t>(reply.size() / 2));
            // Lingering for zero seconds makes the close at the end of serve() send a reset
            // instead of an orderly end.
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            open = false;
            break;
        }
        }
        if (!open)
            break;
    }
    std::lock_guard lock(mutex_);
    // Removed and closed under one lock, so the destructor cannot shut down a descriptor number
    // that the system has since given to something else.
    connections_.erase(std::remove(connections_.begin(), connections_.end(), fd), connections_.end());
    ::close(fd);
    --open_;
}

} // namespace tw::test
