#pragma once
// TcpStream: one accepted, non-blocking TCP connection on its descriptor, with reads of a
// bounded size, queued writes, and a half-close (shut down writing, keep reading) that the
// usual Qt socket cannot do: Qt closes the whole socket as soon as the peer stops sending.

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace tw {

class TcpStream : public QObject {
    Q_OBJECT
public:
    enum class ReadResult { Data, WouldBlock, EndOfStream, Failed };

    // Takes ownership of a connected, non-blocking descriptor; closes it when destroyed.
    explicit TcpStream(int descriptor, QObject *parent = nullptr);
    ~TcpStream() override;

    // Reads at most maxBytes into *out (replacing its content).
    ReadResult read(QByteArray *out, qsizetype maxBytes);
    // Queues bytes and sends them as the socket allows; allWritten() follows when all are
    // sent, writeFailed() when the peer is gone.
    void write(const QByteArray &bytes);
    bool hasPendingWrites() const { return !pending_.isEmpty(); }
    // Ends the sending side (the peer reads end of stream); reading goes on.
    void shutdownWriting();
    // Turns readable() notifications on or off.
    void setReading(bool enabled);
    // Closes the descriptor; no more signals.
    void close();
    bool isOpen() const { return fd_ >= 0; }

Q_SIGNALS:
    void readable();
    void allWritten();
    void writeFailed();

private:
    void flush();

    int fd_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QByteArray pending_;
};

} // namespace tw
