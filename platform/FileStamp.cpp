/*
 * Turns one stat() of a path into a stamp that can be compared with an earlier one.
 */
#include "platform/FileStamp.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace tw {

FileStamp fileStamp(const QString &path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        FileStamp missing;
        // ENOENT is stored as 0, so two looks at an absent file compare equal, while EACCES, for
        // example, gives a different stamp.
        missing.error = errno == ENOENT ? 0 : errno;
        return missing;
    }
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

} // namespace tw
