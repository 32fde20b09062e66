#pragma once
// Opening URLs and desktop applications the desktop's way: `xdg-open` for a URL and
// `gio launch` for an application's desktop entry, each started with an argument list
// (never through a shell) and not waited for.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tw {

// The first of the named desktop entries ("spotify.desktop") found in the applications
// folders of the XDG data directories, as an absolute path.
std::optional<QString> findDesktopEntry(const QStringList &entryNames);

// Starts `gio launch <entry>`; false when the program could not be started.
bool launchDesktopEntry(const QString &entryPath);

// Starts `xdg-open <url>`; false when the program could not be started.
bool openUrlWithDesktop(const QUrl &url);

} // namespace tw
