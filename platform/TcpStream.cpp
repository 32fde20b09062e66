/*
 * Reads and writes a connected socket from the event loop and owns its descriptor until close() or
 * destruction. Incoming data is announced through readable() and fetched by read(). Outgoing bytes
 * collect in pending_, which flush() sends until it is empty or the socket is full; then the write
 * notifier calls flush() again. The descriptor must be non-blocking, or either direction could
 * stall the loop.
 */
#include "platform/TcpStream.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tw {

TcpStream::TcpStream(int descriptor, QObject *parent) : QObject(parent), fd_(descriptor)
{
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &TcpStream::readable);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    // A socket with room counts as writable all the time, so this notifier would fire without end
    // if it stayed on with nothing pending.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &TcpStream::flush);
}

TcpStream::~TcpStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TcpStream::ReadResult TcpStream::read(QByteArray *out, qsizetype maxBytes)
{
    if (fd_ < 0)
        return ReadResult::Failed;
    out->resize(maxBytes);
    ssize_t n;
    do {
        n = ::recv(fd_, out->data(), static_cast<size_t>(maxBytes), 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        out->resize(n);
        return ReadResult::Data;
    }
    out->clear();
    if (n == 0)
        return ReadResult::EndOfStream;
    return errno == EAGAIN || errno == EWOULDBLOCK ? ReadResult::WouldBlock : ReadResult::Failed;
}

void TcpStream::write(const QByteArray &bytes)
{
    pending_ += bytes;
    flush();
}

void TcpStream::flush()
{
    if (fd_ < 0)
        return;
    while (!pending_.isEmpty()) {
        // A send may take only part: if 4096 of 10000 bytes go, the other 5904 stay for the next
        // round. MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that could
        // end the process.
        const ssize_t n = ::send(fd_, pending_.constData(), static_cast<size_t>(pending_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            pending_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (writeNotifier_)
                writeNotifier_->setEnabled(true);
            return;
        }
        pending_.clear();
        if (writeNotifier_)
            writeNotifier_->setEnabled(false);
        Q_EMIT writeFailed();
        return;
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    // When the socket takes everything at once, this is emitted from inside write(), before it
    // returns.
    Q_EMIT allWritten();
}

void TcpStream::shutdownWriting()
{
    // Reading goes on. Bytes still in pending_ could no longer be sent, so wait for allWritten()
    // first.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

void TcpStream::setReading(bool enabled)
{
    if (readNotifier_)
        readNotifier_->setEnabled(enabled);
}

void TcpStream::close()
{
    // The notifiers may be mid-emission (close is often called from their signals).
    for (QSocketNotifier *notifier : {readNotifier_, writeNotifier_}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    readNotifier_ = nullptr;
    writeNotifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    // With -1, later calls and the destructor leave the old number alone, which the system may
    // have given to another file.
    fd_ = -1;
    pending_.clear();
}

} // namespace tw
