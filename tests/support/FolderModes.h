#pragma once
// The file mode creation mask of this process for a scope (put back at the end), and the
// permission bits of a folder, for tests of what the program makes under any umask.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tw::test {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t saved_;
};

// The permission bits of the folder at path (not followed through a link); -1 when it is no
// folder.
inline int folderMode(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return -1;
    return int(status.st_mode & 07777);
}

} // namespace tw::test
