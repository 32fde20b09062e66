#include "platform/NoFollowWrite.h"

#include "platform/PathErrorText.h"
#include "platform/SecureRandom.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// How many fresh names are tried before giving up (each is 64 random bits: a clash means
// someone is guessing along).
constexpr int kNameAttempts = 8;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    // Closes now, giving the close's errno (0 when it worked).
    int close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const QByteArray &contents)
{
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

constexpr qsizetype kScratchRandomBytes = 8;
const QByteArray kScratchSuffix = QByteArrayLiteral(".tmp");

// A fresh name beside the target, hidden and not ending in the target's suffix, so a folder
// scanner (the desktop's menu, autostart) never takes it for an entry.
QByteArray scratchName(const QByteArray &name)
{
    return '.' + name + '.' + secureRandomBytes(kScratchRandomBytes).toHex() + kScratchSuffix;
}

// Whether `entry` is a name scratchName(name) gives.
bool isScratchName(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray head = '.' + name + '.';
    if (entry.size() != head.size() + 2 * kScratchRandomBytes + kScratchSuffix.size() || !entry.startsWith(head)
        || !entry.endsWith(kScratchSuffix))
        return false;
    const QByteArray digits = entry.mid(head.size(), 2 * kScratchRandomBytes);
    return std::all_of(digits.cbegin(), digits.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the scratch files an earlier write of `name` left in the folder when its process was
// killed halfway: files of that naming, regular, ours, and not locked. A write in progress holds
// its scratch file locked until the rename, so another process's write is left alone.
void removeLeftovers(int folder, const QByteArray &name)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray entryName(entry->d_name);
        if (!isScratchName(entryName, name))
            continue;
        // Looked at before it is opened: nothing but our own regular file is ever opened.
        struct stat named {};
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || named.st_uid != ::geteuid())
            continue;
        const Descriptor file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace

std::optional<QString> writeFileNoFollow(const QString &path, const QByteArray &contents, mode_t mode)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return QStringLiteral("%1 is not a file name.").arg(path);
    const QString folderPath = info.path();
    const Descriptor folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return pathErrorText(folderPath, errno);

    removeLeftovers(folder.get(), name);

    QByteArray scratch;
    Descriptor file;
    for (int attempt = 0; attempt < kNameAttempts && file.get() < 0; ++attempt) {
        try {
            scratch = scratchName(name);
        } catch (const SecureRandomError &error) {
            return QString::fromUtf8(error.what());
        }
        const int fd = ::openat(folder.get(), scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return pathErrorText(folderPath, errno);
        file.reset(fd);
    }
    if (file.get() < 0)
        return pathErrorText(folderPath, EEXIST);
    // Held until the rename: the scratch file is in use, not left over (see removeLeftovers).
    ::flock(file.get(), LOCK_EX);

    int error = 0;
    if (!writeAll(file.get(), contents) || ::fsync(file.get()) != 0)
        error = errno != 0 ? errno : EIO;
    if (const int closed = file.close(); error == 0)
        error = closed;
    if (error == 0 && ::renameat(folder.get(), scratch.constData(), folder.get(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), scratch.constData(), 0);
        return pathErrorText(path, error);
    }
    // The rename itself lasts once the folder is on disk; a folder that cannot be synced
    // (some file systems refuse) still holds the new file.
    ::fsync(folder.get());
    return std::nullopt;
}

} // namespace tw
