/*
 * Resolves the user's folders from environment variables, read afresh on each call with nothing
 * cached. The base directories come from a table of variables and fallbacks; the search list
 * starts with the data home and appends the listed system folders, and the desktop entry lookup
 * walks that list in order. Creating folders is separate work: it goes down from the top of the
 * path and stops at the first component that fails.
 */
#include "platform/StandardPaths.h"

#include "platform/PathErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace tw {

namespace {

// The variable's value as a folder, when it is set to an absolute path.
std::optional<QString> absoluteFolder(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return std::nullopt;
    // Cleaning drops doubled and trailing slashes: "/home/u/data//" becomes "/home/u/data", so
    // callers can append "/name".
    return QDir::cleanPath(value);
}

} // namespace

QString xdgHome(XdgHome kind)
{
    struct Base {
        const char *variable;
        const char *underHome;
    };
    // Indexed by the value of XdgHome, so the rows must keep the order of its enumerators: config
    // is 1 and picks XDG_CONFIG_HOME.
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
    // Duplicates are found after cleaning: "/usr/share/:/usr/share" adds one folder, at its first
    // place.
    for (const QString &dir : listed) {
        if (QDir::isAbsolutePath(dir) && !dirs.contains(QDir::cleanPath(dir)))
            dirs.append(QDir::cleanPath(dir));
    }
    return dirs;
}

std::optional<QString> makeUserFolders(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    // Starting past the root slash keeps "/" itself from being tried. For "/a/b" end goes 1, 2, 4,
    // which gives "/a" and then "/a/b".
    qsizetype end = clean.startsWith(QLatin1Char('/')) ? 1 : 0;
    while (end < clean.size()) {
        end = clean.indexOf(QLatin1Char('/'), end + 1);
        if (end < 0)
            end = clean.size();
        const QString folder = clean.left(end);
        const QByteArray encoded = QFile::encodeName(folder);
        struct stat status {};
        int error = ::stat(encoded.constData(), &status) == 0 ? 0 : errno;
        if (error == ENOENT) {
            if (::mkdir(encoded.constData(), 0700) == 0)
                continue;
            error = errno;
            if (error == EEXIST) // made by someone else meanwhile
                error = ::stat(encoded.constData(), &status) == 0 ? 0 : errno;
        }
        // stat follows links, so a link to a folder passes, while a plain file in the way ends the
        // walk.
        if (error == 0 && !S_ISDIR(status.st_mode))
            error = ENOTDIR;
        if (error != 0)
            return pathErrorText(folder, error);
    }
    return std::nullopt;
}

QString userApplicationsFolder()
{
    return xdgDataHome() + QStringLiteral("/applications");
}

std::optional<QString> findApplicationEntry(const QString &entryName)
{
    // A slash or a dot name would lead out of the applications folder or name the folder itself.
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
