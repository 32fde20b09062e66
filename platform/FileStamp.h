#pragma once
// FileStamp: what identifies one version of a file on disk (existence, inode, size and
// modification time to the nanosecond), to notice that another program changed it.

#include <QString>

#include <cstdint>

namespace tw {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Why the file could not be looked at (errno), when something may be there: a link loop, a
    // folder on the way that may not be entered. 0 when it exists or nothing is there.
    int error = 0;

    bool operator==(const FileStamp &) const = default;
};

// The stamp of the file at path (through links); `exists` is false when there is no such file
// (or a link there leads nowhere), or when it cannot be looked at (`error` then says why).
FileStamp fileStamp(const QString &path);

} // namespace tw
