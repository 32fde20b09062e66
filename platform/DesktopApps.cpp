#include "platform/DesktopApps.h"

#include "platform/ChildEnvironment.h"
#include "platform/StandardPaths.h"

#include <QFileInfo>

namespace tw {

std::optional<QString> findDesktopEntry(const QStringList &entryNames)
{
    for (const QString &name : entryNames) {
        if (const std::optional<QString> path = findApplicationEntry(name))
            return QFileInfo(*path).absoluteFilePath();
    }
    return std::nullopt;
}

bool launchDesktopEntry(const QString &entryPath)
{
    return startDetachedProgram(QStringLiteral("gio"), {QStringLiteral("launch"), entryPath});
}

bool openUrlWithDesktop(const QUrl &url)
{
    // The URL is one argument; "--" would not be understood by every xdg-open, so a URL
    // must be absolute (it then cannot look like an option).
    if (!url.isValid() || url.isRelative())
        return false;
    return startDetachedProgram(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

const QList<ProgramCall> &soundSettingsPrograms()
{
    static const QList<ProgramCall> programs{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
        {QStringLiteral("pavucontrol"), {}},
    };
    return programs;
}

std::optional<ProgramCall> findSoundSettingsProgram(const std::function<QString(const QString &)> &lookup)
{
    for (const ProgramCall &call : soundSettingsPrograms()) {
        const QString path = lookup(call.program);
        if (!path.isEmpty())
            return ProgramCall{path, call.arguments};
    }
    return std::nullopt;
}

bool openDesktopSoundSettings()
{
    const auto call = findSoundSettingsProgram([](const QString &name) { return findProgram(name); });
    return call && startDetachedProgram(call->program, call->arguments);
}

} // namespace tw
