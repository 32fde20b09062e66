#pragma once
// What a test puts at a path of ours in place of a regular file, always a node of its own in a
// temporary folder (never a system path): a FIFO, a character device like /dev/zero, a folder,
// a socket (bound and left, as a program that died leaves one).
// And a file system that takes no more bytes: a limit on the size of the files this process
// writes, past which a write fails as on a full disk (the signal it would raise is ignored).

#include <QFile>
#include <QString>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::test {

enum class SpecialFile { fifo, zeroDevice, folder, socket };

inline const char *specialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::fifo:
        return "a FIFO";
    case SpecialFile::zeroDevice:
        return "a character device";
    case SpecialFile::folder:
        return "a folder";
    case SpecialFile::socket:
        return "a socket";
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
    case SpecialFile::socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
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
