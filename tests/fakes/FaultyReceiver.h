#pragma once
// A receiver that misbehaves on purpose, on a loopback port, for the client's fault tests.
// It runs on threads of its own with plain blocking sockets, so it keeps sending however
// busy the client's threads are. Every request gets the reply of the current mode; in the
// normal mode that is a small valid reply (response code 0, power on, a model name).

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tw::test {

class FaultyReceiver {
public:
    enum class Mode {
        Normal,
        EndlessChunked, // a chunked body without end
        EndlessLength,  // a body without end under a Content-Length far beyond any cap
        EndlessUnframed, // neither length nor chunks: a body that runs until the connection ends
        HugeHeader,     // a header line without end
        Drip,           // the normal reply, one byte every dripInterval
        Hang,           // reads the request, never answers
        ResetMidReply,  // half the normal reply, then a connection reset
    };

    FaultyReceiver();
    ~FaultyReceiver();
    FaultyReceiver(const FaultyReceiver &) = delete;
    FaultyReceiver &operator=(const FaultyReceiver &) = delete;

    // "127.0.0.1:port", the host a client is made with.
    QByteArray host() const;
    quint16 port() const { return port_; }

    // Mode of the requests that arrive from now on.
    void setMode(Mode mode) { mode_ = mode; }
    void setDripInterval(std::chrono::milliseconds interval) { dripMs_ = static_cast<int>(interval.count()); }

    // Bytes sent so far on every connection, headers included.
    qint64 bytesSent() const { return sent_; }
    // Requests whose head arrived.
    int requests() const { return requests_; }
    // Connections still open.
    int openConnections() const { return open_; }

    // What an endless reply sends at most, so that a client that never stops reading
    // cannot keep a test running.
    static constexpr qint64 kEndlessLimit = 1024LL * 1024 * 1024;

private:
    void acceptLoop();
    void serve(int fd);
    bool sendAll(int fd, const char *data, size_t size);
    bool sendEndless(int fd, const QByteArray &pattern);

    int listenFd_ = -1;
    quint16 port_ = 0;
    std::atomic<Mode> mode_{Mode::Normal};
    std::atomic<int> dripMs_{50};
    std::atomic<bool> stopping_{false};
    std::atomic<qint64> sent_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> open_{0};
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace tw::test
