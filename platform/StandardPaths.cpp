#include "platform/StandardPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tw {

namespace {

// The variable's value as a folder, when it is set to an absolute path.
std::optional<QString> absoluteFolder(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return std::nullopt;
    return QDir::cleanPath(value);
}

} // namespace

QString xdgHome(XdgHome kind)
{
    struct Base {
        const char *variable;
        const char *underHome;
    };
    static constexpr Base bases[] = {
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},
    };
    const Base &base = bases[static_cast<int>(kind)];
    if (const std::optional<QString> set = absoluteFolder(base.variable))
        return *set;
    return QDir::cleanPath(QDir::homePath() + QString::fromLatin1(base.underHome));
}

std::optional<QString> xdgRuntimeDir()
{
    return absoluteFolder("XDG_RUNTIME_DIR");
}

QStringList xdgDataDirs()
{
    QStringList dirs{xdgDataHome()};
    const QString value = qEnvironmentVariable("XDG_DATA_DIRS");
    const QStringList listed = value.isEmpty() ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                                               : value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : listed) {
        if (QDir::isAbsolutePath(dir) && !dirs.contains(QDir::cleanPath(dir)))
            dirs.append(QDir::cleanPath(dir));
    }
    return dirs;
}

QString userApplicationsFolder()
{
    return xdgDataHome() + QStringLiteral("/applications");
}

std::optional<QString> findApplicationEntry(const QString &entryName)
{
    if (entryName.isEmpty() || entryName.contains(QLatin1Char('/')) || entryName == QStringLiteral("..")
        || entryName == QStringLiteral("."))
        return std::nullopt;
    for (const QString &dir : xdgDataDirs()) {
        const QString path = dir + QStringLiteral("/applications/") + entryName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace tw
