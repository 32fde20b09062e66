/*
 * Plays the receiver's side of an RTSP session on one background thread, which accepts a
 * connection, cuts its bytes into requests, records each one and sends what the script holds for
 * its method. Test threads meanwhile read the records, end the connection or use the UDP sockets
 * directly. The mutex guards the recorded requests, while the atomic connection_ says who owns the
 * RTSP descriptor: whoever swaps it for -1 closes it. One connection is served at a time.
 */
#include "tests/fakes/ScriptedRTSPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tw::test {

namespace {

sockaddr_in loopback(const char *address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// Asks the kernel, because binding to port 0 leaves the choice of port to it.
quint16 boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    return ntohs(a.sin_port);
}

// A timeout and a poll error both give false. A closed peer counts as readable, so the read that
// follows reports the end.
bool waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// One request from buf, or none while incomplete.
std::optional<ReceivedRequest> takeRequest(QByteArray &buf)
{
    // The buffer stays untouched while the request is incomplete, so the caller can append more
    // bytes and try again.
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(buf.left(end)).split(QStringLiteral("\r\n"));
    ReceivedRequest request;
    const QStringList first = lines.first().split(QLatin1Char(' '));
    request.method = first.value(0);
    request.uri = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(QLatin1Char(':'));
        // Names are stored in lower case for the lookups below and in answer(); a repeated header
        // keeps its last value.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.headers.count(QStringLiteral("content-length"))
        ? request.headers[QStringLiteral("content-length")].toLongLong()
        : 0;
    // With a 40-byte head and Content-Length 8, 40 + 4 + 8 = 52 bytes are needed.
    if (buf.size() < end + 4 + length)
        return std::nullopt;
    request.body = buf.mid(end + 4, length);
    // Removes just this request, leaving the start of the next one in place.
    buf.remove(0, end + 4 + length);
    return request;
}

} // namespace

// The caller owns the descriptor and has to close it.
int udpSocketOn(const char *address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(address, 0);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    return fd;
}

ScriptedRTSPServer::ScriptedRTSPServer(std::map<QString, ScriptedReply> script) : script_(std::move(script))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = loopback("127.0.0.1", 0);
    ::bind(listener_, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    ::listen(listener_, 4);
    port_ = boundPort(listener_);
    for (int &fd : udp_)
        fd = udpSocketOn("127.0.0.1");
    // Started last, since serve() uses the listener and the UDP ports. A client can connect as
    // soon as the constructor returns: the listening socket queues it until it is accepted.
    thread_ = std::thread([this] { serve(); });
}

ScriptedRTSPServer::~ScriptedRTSPServer()
{
    stopping_ = true;
    // serve() polls for at most 50 ms at a time and then sees the flag. The descriptors are closed
    // after the join, because the thread uses them until then.
    thread_.join();
    for (int fd : udp_)
        ::close(fd);
    ::close(listener_);
}

quint16 ScriptedRTSPServer::udpPort(int socket) const { return boundPort(socket); }

QList<ReceivedRequest> ScriptedRTSPServer::requests() const
{
    // Returns a copy made under the lock, so the caller can walk it while serve() appends.
    std::lock_guard guard(mutex_);
    return requests_;
}

bool ScriptedRTSPServer::waitForRequest(const QString &method, double seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Checks at least once, even with zero seconds. A request recorded before the call counts too.
    do {
        for (const ReceivedRequest &r : requests())
            if (r.method == method)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void ScriptedRTSPServer::closeConnection()
{
    // The exchange hands the descriptor to one caller only, so a test thread and serve() cannot
    // both close it.
    const int fd = connection_.exchange(-1);
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR), ::close(fd);
}

void ScriptedRTSPServer::resetConnection()
{
    const int fd = connection_.exchange(-1);
    if (fd < 0)
        return;
    // There is no shutdown() here, unlike in closeConnection(): it would announce an orderly end
    // before the reset.
    const linger abort{1, 0}; // closing with no lingering sends a reset
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

void ScriptedRTSPServer::sendUnasked(const QByteArray &bytes)
{
    const int fd = connection_;
    // Without an accepted connection the bytes are dropped. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the test process.
    if (fd >= 0)
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

std::optional<QByteArray> ScriptedRTSPServer::receive(int socket, double seconds, quint16 *sourcePort) const
{
    if (!waitReadable(socket, int(seconds * 1000)))
        return std::nullopt;
    // A datagram longer than 4096 bytes is cut to that size.
    QByteArray bytes(4096, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(socket, bytes.data(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr *>(&from), &length);
    if (got < 0)
        return std::nullopt;
    if (sourcePort)
        *sourcePort = ntohs(from.sin_port);
    // An empty datagram gives an empty array, which differs from the nullopt of a timeout.
    bytes.resize(got);
    return bytes;
}

void ScriptedRTSPServer::sendTo(int from, quint16 port, const QByteArray &bytes)
{
    const sockaddr_in to = loopback("127.0.0.1", port);
    ::sendto(from, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

QByteArray ScriptedRTSPServer::answer(const ReceivedRequest &request, const ScriptedReply &reply) const
{
    // The reply repeats the request's CSeq, by which RTSP matches the two, or says 0 if there was
    // none.
    std::vector<std::pair<QByteArray, QByteArray>> headers{{"CSeq", request.headers.count(QStringLiteral("cseq"))
                                                                   ? request.headers.at(QStringLiteral("cseq")).toUtf8()
                                                                   : QByteArray("0")}};
    if (request.method == QLatin1String("SETUP")) {
        // Names the ports of the audio, control and timing sockets. Leaving out timing_port hides
        // only the name; that socket stays open.
        headers.push_back({"Transport", "RTP/AVP/UDP;unicast;mode=record;server_port=" + QByteArray::number(udpPort(udp_[0]))
                                            + ";control_port=" + QByteArray::number(udpPort(udp_[1]))
                                            + (nameTimingPort_ ? ";timing_port=" + QByteArray::number(udpPort(udp_[2]))
                                                               : QByteArray())});
        headers.push_back({"Session", "1A2B3C;timeout=60"});
    }
    if (request.method == QLatin1String("RECORD"))
        headers.push_back({"Audio-Latency", "11025"});
    for (const auto &[name, value] : reply.headers) {
        // Drops the default of the same name, whatever its case, before adding the scripted one:
        // {"session", ""} removes Session, and a scripted "cseq" replaces the echoed number.
        std::erase_if(headers, [&](const auto &h) { return h.first.toLower() == name.toLower(); });
        if (!value.isEmpty())
            headers.push_back({name, value});
    }
    QByteArray out = "RTSP/1.0 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    return out + "\r\n";
}

void ScriptedRTSPServer::serve()
{
    while (!stopping_) {
        if (connection_ < 0) {
            // The short wait lets the loop notice stopping_. If accept4() fails, connection_ is -1
            // again and the next round retries.
            if (waitReadable(listener_, 50))
                connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        const int fd = connection_;
        QByteArray buffer;
        // A test thread that closes or resets the connection changes connection_, which ends this
        // loop.
        while (!stopping_ && connection_ == fd) {
            if (!waitReadable(fd, 50))
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got <= 0) {
                int expected = fd;
                // Closes only if connection_ still holds fd; otherwise another thread has taken it
                // and closes it.
                if (connection_.compare_exchange_strong(expected, -1))
                    ::close(fd);
                break;
            }
            buffer.append(chunk, got);
            // One read can bring several requests, or only part of one.
            while (auto request = takeRequest(buffer)) {
                {
                    // Recorded before the reply goes out, so a test that has seen the reply also
                    // finds the request.
                    std::lock_guard guard(mutex_);
                    requests_.append(*request);
                }
                const auto it = script_.find(request->method);
                // A method missing from the script gets status 200 with its default headers.
                const ScriptedReply reply = it != script_.end() ? it->second : ScriptedReply{};
                QByteArray bytes;
                switch (reply.kind) {
                case ScriptedReply::Kind::reply:
                    bytes = answer(*request, reply);
                    break;
                case ScriptedReply::Kind::close:
                    closeConnection();
                    break;
                // The request is recorded and the connection stays open, but nothing is sent.
                case ScriptedReply::Kind::silence:
                    break;
                case ScriptedReply::Kind::garbage:
                    bytes = "HTTP/1.1 200 OK but not RTSP\r\n\r\n\x01\x02\x03";
                    break;
                case ScriptedReply::Kind::oversized:
                    // Well formed apart from its size: one header carries 20000 filler bytes.
                    bytes = "RTSP/1.0 200 OK\r\nX-Filler: " + QByteArray(20000, 'x') + "\r\n\r\n";
                    break;
                }
                if (!bytes.isEmpty())
                    ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
                // After a close, requests still in the buffer are neither recorded nor answered.
                if (connection_ != fd)
                    break;
            }
        }
    }
    // Closes a connection still open when the server stops, before the destructor's join returns.
    closeConnection();
}

} // namespace tw::test
