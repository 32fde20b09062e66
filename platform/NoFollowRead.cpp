#include "platform/NoFollowRead.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// Reads to the end, or gives up once more than `largest` bytes came (the file grew).
std::optional<QByteArray> readUpTo(int fd, qint64 largest)
{
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        if (bytes.size() + n > largest)
            return std::nullopt;
        bytes.append(chunk, qsizetype(n));
    }
}

} // namespace

std::optional<QByteArray> readFileNoFollow(const QString &path, qint64 largest)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> contents;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && status.st_size <= largest)
        contents = readUpTo(fd, largest);
    ::close(fd);
    return contents;
}

} // namespace tw
