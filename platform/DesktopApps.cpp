/*
 * Finds desktop entries and hands URLs, entries and the sound settings to outside programs. The
 * launches that report just a start go through startDetachedProgram(). The openUrlWithDesktop()
 * that takes a callback keeps a QProcess alive instead, so that the exit status can come back
 * through the event loop. Both URL forms refuse an invalid or relative URL before a process is
 * made.
 */
#include "platform/DesktopApps.h"

#include "platform/ChildEnvironment.h"
#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>
#include <utility>

#include <unistd.h>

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

void openUrlWithDesktop(const QUrl &url, std::function<void(bool opened)> ended)
{
    if (!url.isValid() || url.isRelative()) {
        // Here the callback runs before this function returns, so a caller must be ready for it
        // during its own call.
        ended(false);
        return;
    }
    // Owned by the application: a browser that outlives us keeps running (it is in a session
    // of its own), and nothing it prints is kept.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setProcessEnvironment(childEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the program is executed; the new session keeps signals of our
    // terminal from reaching it.
    process->setChildProcessModifier([] { ::setsid(); });
    // Both handlers share this one callback, and whichever reports first empties it, so it is
    // called at most once.
    auto report = std::make_shared<std::function<void(bool)>>(std::move(ended));
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (*report)
            std::exchange(*report, nullptr)(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to finished, which follows them; after a failed
        // start finished never comes, so that case is reported here.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (*report)
            std::exchange(*report, nullptr)(false);
    });
    // Started last, because a failure can be signalled from within start() and the handlers must
    // be connected by then.
    process->start();
}

const QList<ProgramCall> &soundSettingsPrograms()
{
    // The order is the preference: the search below stops at the first program found.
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
