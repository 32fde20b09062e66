/*
 * Copies our own environment, overwrites its XDG variables with the resolved folders, and starts
 * detached programs with the result.
 */
#include "platform/ChildEnvironment.h"

#include "platform/StandardPaths.h"

#include <QProcess>

namespace tw {

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const struct {
        const char *variable;
        XdgHome kind;
    } homes[] = {
        {"XDG_DATA_HOME", XdgHome::data},
        {"XDG_CONFIG_HOME", XdgHome::config},
        {"XDG_STATE_HOME", XdgHome::state},
        {"XDG_CACHE_HOME", XdgHome::cache},
    };
    for (const auto &home : homes)
        environment.insert(QLatin1String(home.variable), xdgHome(home.kind));
    // The search list without the user's own folder, which xdgDataDirs() puts first.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), xdgDataDirs().mid(1).join(QLatin1Char(':')));
    // The copy may still hold an inherited value that xdgRuntimeDir() did not accept, so without a
    // result the variable has to be removed, not just left alone.
    if (const std::optional<QString> runtime = xdgRuntimeDir())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), *runtime);
    else
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return environment;
}

bool startDetachedProgram(const QString &program, const QStringList &arguments)
{
    // This object just carries the settings: a program started with startDetached() keeps running
    // after it is destroyed.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(childEnvironment());
    return process.startDetached();
}

} // namespace tw
