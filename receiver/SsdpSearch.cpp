/*
 * Finds media renderers by sending a search datagram over UDP and gathering the answers on the
 * same socket until the time is up. One loop does both, waiting in short polls so that repeat
 * sends stay on schedule. Each answer goes through locationURL, and the URLs that pass are kept
 * once each, in order of arrival.
 */
#include "receiver/SsdpSearch.h"

#include "platform/HeaderLine.h"

#include <QSet>
#include <QString>
#include <QStringDecoder>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace tw {
namespace {

// Bounds one wait, so the loop gets back to its send times and its end; the search can overrun its
// duration by about this much.
constexpr int kPollStepMs = 100;
constexpr size_t kReceiveBufferBytes = 16384;

// An answer's header lines: every kind of space trimmed, line ends included; a line without a
// colon is passed over.
constexpr HeaderLineRules kSsdpHeaderRules{blanks::anySpace};

std::system_error posixError(int code)
{
    // Code 0 would mean success, so it is reported as EIO.
    return std::system_error(code != 0 ? code : EIO, std::generic_category());
}

// Closes the socket on every way out.
struct SocketGuard {
    int fd;
    ~SocketGuard()
    {
        // A negative descriptor means the socket never opened, so there is nothing to close.
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray mSearchDatagram()
{
    // The blank line at the end closes the header block. HOST is fixed text and does not follow a
    // different target or port in the options.
    return QByteArrayLiteral("M-SEARCH * HTTP/1.1\r\n"
                             "HOST: 239.255.255.250:1900\r\n"
                             "MAN: \"ssdp:discover\"\r\n"
                             "MX: 1\r\n"
                             "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
                             "\r\n");
}

std::optional<QUrl> locationURL(const QByteArray &reply)
{
    // Stateless makes a multi-byte character cut off at the end an error, instead of being held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(reply);
    if (decoder.hasError())
        return std::nullopt;
    // Splitting at the line feed leaves the carriage return on each line; the trimming below
    // removes it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed().toUpper() != QLatin1String("HTTP/1.1 200 OK"))
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Colons before the name are passed over.
        QStringView line = lines.at(i);
        while (!line.isEmpty() && line.front() == QLatin1Char(':'))
            line = line.sliced(1);
        const HeaderLine field = readHeaderLine(line, kSsdpHeaderRules);
        // A line that fails here or below does not end the search: a later LOCATION line can still
        // supply the URL.
        if (!field.isField() || field.name.toString().toLower() != QLatin1String("location"))
            continue;
        const QUrl url(field.value.toString(), QUrl::StrictMode);
        // Credentials of any kind (a user name, or a password alone) disqualify the line.
        if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()
            || !url.userInfo().isEmpty())
            continue;
        return url;
    }
    return std::nullopt;
}

QList<QUrl> searchSSDP(const SsdpSearchOptions &options)
{
    using Clock = std::chrono::steady_clock;
    SocketGuard socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)};
    if (socket.fd < 0)
        throw posixError(EIO);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system pick a free port; answers come back to it because the searches leave
    // from this same socket.
    local.sin_port = 0;
    if (::bind(socket.fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        throw posixError(errno);

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(options.port);
    // toIPv4Address gives host byte order, while the socket address needs network order.
    destination.sin_addr.s_addr = htonl(options.target.toIPv4Address());

    const QByteArray datagram = mSearchDatagram();
    const Clock::time_point start = Clock::now();
    int sendCount = 0;
    QSet<QUrl> seen;
    QList<QUrl> urls;
    std::vector<char> buffer(kReceiveBufferBytes);
    while (Clock::now() - start < options.duration) {
        // With the default options the sends fall due at 0, 1000 and 2000 ms, which leaves 1200 ms
        // of the 3200 for late answers.
        if (sendCount <= 2 && Clock::now() - start >= sendCount * options.resendInterval) {
            const ssize_t sent = ::sendto(socket.fd, datagram.constData(), datagram.size(),
                                          MSG_NOSIGNAL,
                                          reinterpret_cast<const sockaddr *>(&destination),
                                          sizeof destination);
            if (sent != datagram.size())
                throw posixError(errno);
            ++sendCount;
        }
        pollfd entry{socket.fd, POLLIN, 0};
        // A timeout or a failed poll just leads to the next round.
        if (::poll(&entry, 1, kPollStepMs) > 0 && (entry.revents & POLLIN)) {
            std::fill(buffer.begin(), buffer.end(), 0);
            const ssize_t received = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
            if (received > 0) {
                // Repeated searches bring repeated answers, so known URLs are dropped. Once the
                // list is full, the loop still runs to its end but adds nothing more.
                if (auto url = locationURL(QByteArray(buffer.data(), received));
                    url && !seen.contains(*url) && urls.size() < kMaxDescriptionURLs) {
                    seen.insert(*url);
                    urls.append(*url);
                }
            }
        }
    }
    return urls;
}

} // namespace tw
