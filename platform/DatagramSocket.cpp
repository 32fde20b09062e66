#include "platform/DatagramSocket.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr unsigned kSlots = 32;                // datagrams taken per system call at most
constexpr std::size_t kSlotBytes = 64 * 1024; // the largest UDP payload fits, never cut

} // namespace

// A slot per datagram, each as large as the largest datagram. The memory is never cleared:
// the pages the kernel never writes to are never made resident, so short datagrams cost a
// page or so per slot.
struct DatagramSocket::Batch {
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kSlots * kSlotBytes);
    std::array<mmsghdr, kSlots> headers{};
    std::array<iovec, kSlots> vectors{};
    std::array<sockaddr_in, kSlots> senders{};
    in_addr_t lastRawSender = 0;
    std::optional<QHostAddress> lastSender;
};

DatagramSocket::DatagramSocket(QObject *parent) : QObject(parent) {}

DatagramSocket::~DatagramSocket()
{
    close();
}

bool DatagramSocket::bind(quint16 port, QString *error)
{
    close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // No SO_REUSEADDR: a port another socket holds must fail here, not be shared.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    socket_.watch(fd, this, [this] { Q_EMIT readyRead(); });
    port_ = ntohs(bound.sin_port);
    return true;
}

void DatagramSocket::close()
{
    socket_.close();
    port_ = 0;
}

qsizetype DatagramSocket::readWaiting(qsizetype max, const Visit &visit)
{
    if (!socket_.isOpen() || max <= 0)
        return 0;
    if (!batch_)
        batch_ = std::make_unique<Batch>();
    Batch &batch = *batch_;
    qsizetype read = 0;
    while (read < max && socket_.isOpen()) {
        const unsigned wanted = unsigned(std::min<qsizetype>(kSlots, max - read));
        for (unsigned i = 0; i < wanted; ++i) {
            batch.vectors[i] = iovec{batch.bytes.get() + i * kSlotBytes, kSlotBytes};
            msghdr &header = batch.headers[i].msg_hdr;
            header = msghdr{};
            header.msg_name = &batch.senders[i];
            header.msg_namelen = sizeof(sockaddr_in);
            header.msg_iov = &batch.vectors[i];
            header.msg_iovlen = 1;
        }
        const int got = ::recvmmsg(socket_.fd(), batch.headers.data(), wanted, MSG_DONTWAIT, nullptr);
        if (got <= 0)
            break; // nothing waits (or the socket failed: the next notification tells)
        for (int i = 0; i < got; ++i) {
            const sockaddr_in &from = batch.senders[i];
            // A flood comes from one address: its QHostAddress is made once.
            if (!batch.lastSender || from.sin_addr.s_addr != batch.lastRawSender) {
                batch.lastRawSender = from.sin_addr.s_addr;
                batch.lastSender = QHostAddress(ntohl(from.sin_addr.s_addr));
            }
            visit(QByteArrayView(batch.bytes.get() + i * kSlotBytes, qsizetype(batch.headers[i].msg_len)),
                  *batch.lastSender, ntohs(from.sin_port));
        }
        read += got;
        if (unsigned(got) < wanted)
            break; // drained
    }
    return read;
}

void DatagramSocket::setNotifying(bool enabled)
{
    socket_.setNotifying(enabled);
}

bool DatagramSocket::isNotifying() const
{
    return socket_.isNotifying();
}

} // namespace tw
