#include "platform/DesktopApps.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tw {

std::optional<QString> findDesktopEntry(const QStringList &entryNames)
{
    for (const QString &name : entryNames) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
        if (!path.isEmpty())
            return QFileInfo(path).absoluteFilePath();
    }
    return std::nullopt;
}

bool launchDesktopEntry(const QString &entryPath)
{
    return QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("launch"), entryPath});
}

bool openUrlWithDesktop(const QUrl &url)
{
    // The URL is one argument; "--" would not be understood by every xdg-open, so a URL
    // must be absolute (it then cannot look like an option).
    if (!url.isValid() || url.isRelative())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace tw
