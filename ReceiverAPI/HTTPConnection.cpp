/*
 * Takes one socket through a single request and reply as a state machine: stream signals and one
 * shared timer move phase_ forward, and the handlers check it before acting. Bytes go to the
 * parser until it completes or fails. A failure is answered here, while a complete request leaves
 * through requestReady() and its reply comes back through send(). However the exchange ends,
 * close() reports it once through closed().
 */
#include "ReceiverAPI/HTTPConnection.h"

#include "ReceiverAPI/APILogging.h"
#include "ReceiverAPI/ConnectionLimits.h"
#include "platform/TcpStream.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
int timeoutMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // The cap keeps the result within int: 86400 s gives 86,400,000 ms, and 2.5 s gives 2500.
    return static_cast<int>(std::llround(std::min(seconds, 86400.0) * 1000));
}
} // namespace

HTTPConnection::HTTPConnection(int descriptor, quint64 id, const ReceiverAPIConfiguration &configuration,
                               QObject *parent)
    : QObject(parent), id_(id), requestTimeoutMs_(timeoutMs(configuration.requestTimeoutSeconds)),
      stream_(new TcpStream(descriptor, this)), parser_(kMaxHeaderBytes, configuration.maxBodyBytes)
{
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &HTTPConnection::onDeadline);
    connect(stream_, &TcpStream::readable, this, &HTTPConnection::onReadable);
    connect(stream_, &TcpStream::allWritten, this, &HTTPConnection::onAllWritten);
    connect(stream_, &TcpStream::writeFailed, this, &HTTPConnection::close);
}

HTTPConnection::~HTTPConnection() = default;

void HTTPConnection::start()
{
    deadline_.start(requestTimeoutMs_);
    onReadable(); // bytes may have arrived with the connection
}

void HTTPConnection::onReadable()
{
    QByteArray chunk;
    while (phase_ != Phase::Closed) {
        const TcpStream::ReadResult result = stream_->read(&chunk, kMaxReadBytes);
        if (result == TcpStream::ReadResult::WouldBlock)
            return;
        if (result == TcpStream::ReadResult::Failed)
            return close();
        if (result == TcpStream::ReadResult::EndOfStream) {
            peerEnded_ = true;
            stream_->setReading(false);
            // Before a complete request, or after the reply: nothing more to do. Otherwise
            // the reply still goes out (a caller may end its sending side after its request).
            if (phase_ == Phase::Reading || phase_ == Phase::Draining)
                close();
            return;
        }
        if (phase_ != Phase::Reading) {
            if (!discard(chunk.size()))
                return;
            continue;
        }
        const HTTPRequestParser::State state = parser_.parse(chunk);
        if (state.isComplete()) {
            // Set before the signal, since a slot may answer at once and send() ignores a reply in
            // any other phase.
            phase_ = Phase::AwaitingReply;
            deadline_.stop();
            Q_EMIT requestReady(id_, state.request());
            // Whatever follows the request (its caller's end, stray bytes) is read when the
            // socket says so, not by one more read that would find nothing now.
            return;
        }
        if (state.isFailed()) {
            // The loop goes on in a later phase, so the rest of the input is discarded, not
            // parsed.
            sendReply(HTTPResponse::error(state.error()));
        }
    }
}

bool HTTPConnection::discard(qsizetype bytes)
{
    discarded_ += bytes;
    if (discarded_ <= kMaxDrainBytes)
        return true;
    // Past the limit, a reply still awaited or being written goes on without further reading; only
    // draining, with nothing left to send, ends here.
    stream_->setReading(false);
    if (phase_ == Phase::Draining)
        close();
    return false;
}

void HTTPConnection::onDeadline()
{
    switch (phase_) {
    case Phase::Reading:
        sendReply(HTTPResponse::error(RequestErrors::timeout()));
        break;
    case Phase::Writing:
    case Phase::Draining:
        close();
        break;
    case Phase::AwaitingReply:
    case Phase::Closed:
        break;
    }
}

void HTTPConnection::send(const HTTPResponse &response)
{
    if (phase_ == Phase::AwaitingReply)
        sendReply(response);
}

void HTTPConnection::sendReply(const HTTPResponse &response)
{
    // Phase and timer are set before the write: if it finishes at once, onAllWritten() needs
    // Writing, and the drain limit it starts must not be overwritten.
    phase_ = Phase::Writing;
    deadline_.start(kReplyWriteTimeout);
    stream_->write(response.serialized()); // may finish at once (onAllWritten)
}

void HTTPConnection::onAllWritten()
{
    if (phase_ != Phase::Writing)
        return;
    // Only the sending side ends here: closing a TCP socket with unread input can reset it and
    // lose the reply's tail.
    stream_->shutdownWriting();
    if (peerEnded_)
        return close();
    phase_ = Phase::Draining;
    deadline_.start(kDrainTimeout);
}

void HTTPConnection::cancel()
{
    close();
}

void HTTPConnection::close()
{
    if (phase_ == Phase::Closed)
        return;
    // Set first, so that a nested call returns early and closed() is emitted once.
    phase_ = Phase::Closed;
    deadline_.stop();
    stream_->close();
    Q_EMIT closed(id_);
}

} // namespace tw
