#pragma once
// Reading a file of ours from a folder that others may write too (the autostart folder, the
// state folder), where whatever lies at the path may be planted: only a regular file of this
// user's counts, opened without following a link and without waiting (a FIFO or a device there
// never holds the caller up), and read up to a bound (a link to /dev/zero, or a huge file, is
// never read whole).
#include <QByteArray>
#include <QString>

#include <optional>

namespace tw {

// The bytes of the file at `path`; none when nothing is there, when it is a link, not a regular
// file, not this user's, larger than `largest` bytes, or cannot be read.
std::optional<QByteArray> readFileNoFollow(const QString &path, qint64 largest);

} // namespace tw
