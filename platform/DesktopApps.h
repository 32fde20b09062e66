#pragma once
// Opening URLs and desktop applications the desktop's way: `xdg-open` for a URL and
// `gio launch` for an application's desktop entry, each started with an argument list
// (never through a shell) and not waited for.

#include <QString>
#include <QStringList>
#include <QList>
#include <QUrl>

#include <functional>

#include <optional>

namespace tw {

// The first of the named desktop entries ("spotify.desktop") found in the applications
// folders of the XDG data directories, as an absolute path.
std::optional<QString> findDesktopEntry(const QStringList &entryNames);

// Starts `gio launch <entry>`; false when the program could not be started.
bool launchDesktopEntry(const QString &entryPath);

// Starts `xdg-open <url>`; false when the program could not be started.
bool openUrlWithDesktop(const QUrl &url);
// Starts `xdg-open <url>` in a session of its own and hands what became of it to `ended` on
// this thread: false when it ended with a failure (no browser, no handler for the URL) or
// could not start at all. xdg-open may run as long as the browser it started, so `ended` can
// come late or, when the program quits first, never.
void openUrlWithDesktop(const QUrl &url, std::function<void(bool opened)> ended);

// The desktop's sound settings: the first of these programs on PATH, with its arguments.
struct ProgramCall {
    QString program;
    QStringList arguments;
};
const QList<ProgramCall> &soundSettingsPrograms();
// The first sound-settings program that lookup (a program name to its path, empty when it is
// not on PATH) finds, with its path in place of its name.
std::optional<ProgramCall> findSoundSettingsProgram(const std::function<QString(const QString &)> &lookup);
// Starts the first sound-settings program on PATH; false when none is there or it did not start.
bool openDesktopSoundSettings();

} // namespace tw
