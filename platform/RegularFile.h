#pragma once
// Reading and replacing a file of the user's at a path they may have pointed elsewhere (the
// settings file, the scene file): a link there is followed, as the user's dotfiles expect, but
// only a regular file counts. Whatever else lies at the path or at the end of its links (a
// FIFO, a device, a socket, a folder) is refused at once: it is never opened for writing,
// never waited on, and never read without a bound.
#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace tw {

struct RegularFileRead {
    enum class Result {
        read,    // `bytes` holds the whole file
        missing, // nothing is at the path (or its link leads nowhere)
        failed,  // `error` says why ("/path is a FIFO, not a regular file", "/path: Permission denied")
    };
    Result result = Result::missing;
    QByteArray bytes;
    QString error;
};

// Reads the regular file at `path` (through links), up to `largest` bytes: a larger file is
// refused, not cut short.
RegularFileRead readRegularFile(const QString &path, qint64 largest);

// Replaces the contents of the regular file at `path` (or at the end of its links, which stay:
// the very file a read of `path` reads, each link followed as the kernel follows it) with
// `contents`, atomically: a fresh file beside it is written, each write, the sync and the
// close checked, then renamed over it; `mode` is the new file's permission bits. When nothing
// is there, the file is made; its folder must exist. Gives the reason on failure, naming the
// path ("/path: No space left on device"), in which case the file is as it was.
std::optional<QString> replaceRegularFile(const QString &path, const QByteArray &contents, mode_t mode);

} // namespace tw
