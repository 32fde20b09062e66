/*
 * Opens first and then checks the open descriptor, so the checks and the read concern the same
 * file even if the path is replaced in between.
 */
#include "platform/NoFollowRead.h"

#include "platform/DescriptorRead.h"

#include <QFile>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

std::optional<QByteArray> readFileNoFollow(const QString &path, qint64 largest)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> contents;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && status.st_size <= largest) {
        DescriptorRead read = readDescriptorUpTo(fd, largest);
        // Any stop other than end leaves contents empty, so a partial read is never returned as
        // the file.
        if (read.stop == DescriptorRead::Stop::end)
            contents = std::move(read.bytes);
    }
    ::close(fd);
    return contents;
}

} // namespace tw
