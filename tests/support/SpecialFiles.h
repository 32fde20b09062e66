#pragma once
// What a test puts at a path of ours in place of a regular file, always a node of its own in a
// temporary folder (never a system path): a FIFO, a character device like /dev/zero, a folder.
// And a file system that takes no more bytes: a limit on the size of the files this process
// writes, past which a write fails as on a full disk (the signal it would raise is ignored).

#include <QFile>
#include <QString>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tw::test {

enum class SpecialFile { fifo, zeroDevice, folder };

inline const char *specialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::fifo:
        return "a FIFO";
    case SpecialFile::zeroDevice:
        return "a character device";
    case SpecialFile::folder:
        return "a folder";
    }
    return "";
}

// Makes the node; false when this user may not (only root makes a device).
[[nodiscard]] inline bool makeSpecialFile(const QString &path, SpecialFile kind)
{
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case SpecialFile::fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case SpecialFile::zeroDevice:
        return ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    case SpecialFile::folder:
        return ::mkdir(native.constData(), 0700) == 0;
    }
    return false;
}

// While it lives, no file this process writes grows past `bytes`: the write that would fails
// with EFBIG, as one on a full file system fails with ENOSPC.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

} // namespace tw::test
