#pragma once
// Writing a file of ours into a folder that others may write too (the applications and
// autostart folders, the state folder): the new contents go to a fresh file beside the path,
// created exclusively and never through a link, made durable, then renamed over the path. The
// existing path is never opened: a link found there is replaced by our regular file and what
// it points to is left as it was.
#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace tw {

// A desktop entry of ours (the desktop's readers run as other programs of the session).
inline constexpr mode_t kDesktopEntryMode = 0644;
// A file only its owner may read.
inline constexpr mode_t kPrivateFileMode = 0600;

// Writes `contents` to `path` as described above. `mode` is the new file's permission bits
// (0600 for a private file, 0644 for a desktop entry), narrowed by the umask as usual. The
// folder must exist; its own path is taken as given. Gives the system's error text on
// failure, in which case `path` is as it was and no stray file is left beside it. Scratch files
// that an earlier write of `path` left when its process was killed halfway are removed first.
std::optional<QString> writeFileNoFollow(const QString &path, const QByteArray &contents, mode_t mode);

} // namespace tw
