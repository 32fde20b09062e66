#include "platform/RegularFile.h"

#include "platform/DescriptorRead.h"
#include "platform/NoFollowWrite.h"
#include "platform/PathErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int kLinkHops = 40;

QString kindName(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("not a plain file");
}

QString refusal(const QString &path, mode_t mode)
{
    return QStringLiteral("%1 is %2, not a regular file").arg(path, kindName(mode));
}

QString tooLarge(const QString &path, qint64 largest)
{
    return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(largest);
}

// The path at the end of the links that start at `path` (the path itself when it is no link).
// A link's relative target counts from the folder the link lies in.
std::optional<QString> finalPath(const QString &path, QString &error)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kLinkHops; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(qsizetype(PATH_MAX), '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            error = length < 0 ? pathErrorText(current, errno) : current + QStringLiteral(": link too long");
            return std::nullopt;
        }
        target.truncate(qsizetype(length));
        current = QDir::cleanPath(QFileInfo(current).dir().absoluteFilePath(QFile::decodeName(target)));
    }
    error = pathErrorText(path, ELOOP);
    return std::nullopt;
}

} // namespace

RegularFileRead readRegularFile(const QString &path, qint64 largest)
{
    RegularFileRead read;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return read;
        read.result = RegularFileRead::Result::failed;
        read.error = pathErrorText(path, errno);
        return read;
    }
    struct stat status {};
    read.result = RegularFileRead::Result::failed;
    if (::fstat(fd, &status) != 0)
        read.error = pathErrorText(path, errno);
    else if (!S_ISREG(status.st_mode))
        read.error = refusal(path, status.st_mode);
    else if (status.st_size > largest)
        read.error = tooLarge(path, largest);
    else {
        DescriptorRead taken = readDescriptorUpTo(fd, largest);
        if (taken.stop == DescriptorRead::Stop::end) {
            read.result = RegularFileRead::Result::read;
            read.bytes = std::move(taken.bytes);
        } else {
            read.error = taken.stop == DescriptorRead::Stop::tooLarge ? tooLarge(path, largest)
                                                                      : pathErrorText(path, taken.error);
        }
    }
    ::close(fd);
    return read;
}

std::optional<QString> replaceRegularFile(const QString &path, const QByteArray &contents, mode_t mode)
{
    QString error;
    const std::optional<QString> target = finalPath(path, error);
    if (!target)
        return error;
    struct stat status {};
    if (::lstat(QFile::encodeName(*target).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return refusal(path, status.st_mode);
    return writeFileNoFollow(*target, contents, mode);
}

} // namespace tw
