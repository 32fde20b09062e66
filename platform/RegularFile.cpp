#include "platform/RegularFile.h"

#include "platform/DescriptorRead.h"
#include "platform/NoFollowWrite.h"
#include "platform/PathErrorText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

// The folder `folder` names, as the kernel reaches it (every link in it followed, each `..`
// taken from the folder a link led to), or the reason it cannot be reached.
std::optional<QString> realFolder(const QString &folder, QString &error)
{
    char *resolved = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!resolved) {
        error = pathErrorText(folder, errno);
        return std::nullopt;
    }
    const QString real = QFile::decodeName(resolved);
    ::free(resolved);
    return real;
}

// `path` as the kernel takes it from here: a relative path counts from the working folder.
// Nothing is folded away (`..` after a link leaves the link's target).
QString fromRoot(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// The path at the end of the links that start at `path` (the path itself when it is no link),
// found as the kernel follows them: a link's relative target counts from the real folder the
// link lies in, so a `..` in it leaves that folder, not the folder the path names. When the
// last link leads nowhere, the path it leads to (in a folder that exists).
std::optional<QString> finalPath(const QString &path, QString &error)
{
    QString current = fromRoot(path);
    for (int hop = 0; hop <= kLinkHops; ++hop) {
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        const std::optional<QString> folder = realFolder(slash == 0 ? QStringLiteral("/") : current.left(slash), error);
        if (!folder)
            return std::nullopt;
        current = (*folder == QLatin1String("/") ? QString() : *folder) + current.mid(slash);
        const QByteArray native = QFile::encodeName(current);
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0) {
            if (errno == ENOENT)
                return current;
            error = pathErrorText(current, errno);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode))
            return current;
        QByteArray target(qsizetype(PATH_MAX), '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            error = length < 0 ? pathErrorText(current, errno) : current + QStringLiteral(": link too long");
            return std::nullopt;
        }
        target.truncate(qsizetype(length));
        const QString followed = QFile::decodeName(target);
        // Kept as text: the next round resolves its folder, `..` and links alike.
        current = followed.startsWith(QLatin1Char('/')) ? followed : *folder + QLatin1Char('/') + followed;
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
        const int error = errno;
        if (error == ENOENT)
            return read;
        read.result = RegularFileRead::Result::failed;
        // A socket cannot be opened at all (ENXIO): say what is there, as for a FIFO.
        struct stat status {};
        const bool other = ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
        read.error = other ? refusal(path, status.st_mode) : pathErrorText(path, error);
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
