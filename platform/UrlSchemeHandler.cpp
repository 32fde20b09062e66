#include "platform/UrlSchemeHandler.h"

#include "platform/HelperProgram.h"
#include "platform/NoFollowWrite.h"
#include "platform/PathErrorText.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QtConcurrentRun>

#include <QCoroFuture>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "com.plomet.Tonewick.desktop", QtInfoMsg)

QString mimeType(const QString &scheme)
{
    return QStringLiteral("x-scheme-handler/") + scheme;
}

// The program as one Exec argument: bare when it holds none of the characters the desktop
// entry format reserves, else quoted (inside quotes ", `, $ and \ take a backslash, and the
// file's own string escaping then doubles every backslash). A percent sign is doubled.
std::optional<QString> execArgument(const QString &program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : program) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        needsQuotes = needsQuotes || reserved.contains(c);
    }
    QString argument;
    for (const QChar c : program) {
        if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            argument += QLatin1Char('\\');
        argument += c;
    }
    if (needsQuotes)
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument;
}

// Runs a desktop tool with a bound, off the main thread; its standard output when it ended
// with status 0. A tool whose time is up is ended with all it started (HelperProgram.h).
std::optional<QString> runToolBlocking(const QString &program, const QStringList &arguments)
{
    const QString path = findProgram(program);
    if (path.isEmpty()) {
        qCWarning(lcDesktop, "%s is not installed.", qUtf8Printable(program));
        return std::nullopt;
    }
    const HelperRun run =
        runHelperProgram(path, arguments, std::chrono::duration_cast<std::chrono::milliseconds>(kDesktopToolTimeout));
    if (run.result == HelperRun::Result::timedOut)
        qCWarning(lcDesktop, "%s did not answer.", qUtf8Printable(program));
    if (!run.succeeded())
        return std::nullopt;
    return QString::fromLocal8Bit(run.output).trimmed();
}

QCoro::Task<std::optional<QString>> runTool(QString program, QStringList arguments)
{
    QFuture<std::optional<QString>> done =
        QtConcurrent::run([program, arguments] { return runToolBlocking(program, arguments); });
    co_return co_await done;
}

// What lies at our entry's path when the desktop tools, which read every entry of the folder,
// would wait on it or read it without end: a FIFO, a device or a socket, there or at the end of
// a link. None for a regular file, a folder, nothing, or a link to one of those.
std::optional<QString> unreadableEntryKind(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return std::nullopt;
    const bool link = S_ISLNK(info.st_mode);
    if (link && (::stat(native.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return std::nullopt;
    const QString kind = S_ISFIFO(info.st_mode) ? QStringLiteral("a FIFO")
        : S_ISSOCK(info.st_mode)                ? QStringLiteral("a socket")
        : S_ISCHR(info.st_mode)                 ? QStringLiteral("a character device")
        : S_ISBLK(info.st_mode)                 ? QStringLiteral("a block device")
                                                : QStringLiteral("no regular file");
    return link ? QStringLiteral("a link to ") + kind : kind;
}

// Our entry's path is ours: whatever lies there that nothing can read as an entry goes before
// any desktop tool reads the folder (our entry takes its place when it is written). False when
// it is still there.
bool clearUnreadableEntry(const QString &path)
{
    const std::optional<QString> kind = unreadableEntryKind(path);
    if (!kind)
        return true;
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcDesktop, "Could not remove %s, which is %s: %s", qUtf8Printable(path), qUtf8Printable(*kind),
                  qUtf8Printable(pathErrorText(path, errno)));
        return false;
    }
    qCWarning(lcDesktop, "%s was %s, not a desktop entry: removed.", qUtf8Printable(path), qUtf8Printable(*kind));
    return true;
}

// The entry of that name in one of the applications folders, user's first.
bool entryExists(const QString &entryName)
{
    return findApplicationEntry(entryName).has_value();
}

} // namespace

std::optional<QString> urlSchemeHandlerEntry(const UrlSchemeHandler &handler)
{
    const std::optional<QString> program = execArgument(handler.program);
    if (!program || handler.program.isEmpty())
        return std::nullopt;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2 %u\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n"
                          "MimeType=%3;\n")
        .arg(handler.name, *program, mimeType(handler.scheme));
}

QCoro::Task<std::optional<QString>> registeredUrlSchemeHandler(QString scheme)
{
    // Built apart: GCC 12 refuses a braced list inside a co_await expression.
    const QStringList query{QStringLiteral("query"), QStringLiteral("default"), mimeType(scheme)};
    const std::optional<QString> entry = co_await runTool(QStringLiteral("xdg-mime"), query);
    if (!entry || entry->isEmpty() || !entryExists(*entry))
        co_return std::nullopt;
    co_return entry;
}

QCoro::Task<std::optional<QString>> ensureUrlSchemeHandler(UrlSchemeHandler handler)
{
    const QString folder = userApplicationsFolder();
    const QString path = QDir(folder).filePath(handler.entryName);
    // Before xdg-mime reads the folder's entries.
    if (!clearUnreadableEntry(path))
        co_return std::nullopt;
    const std::optional<QString> registered = co_await registeredUrlSchemeHandler(handler.scheme);
    // Another entry handles the scheme (an installed Tonewick, a package): it stays.
    if (registered && *registered != handler.entryName)
        co_return std::nullopt;
    const std::optional<QString> text = urlSchemeHandlerEntry(handler);
    if (!text) {
        qCWarning(lcDesktop, "Could not register this program for %s: links.", qUtf8Printable(handler.scheme));
        co_return std::nullopt;
    }
    // The folder is shared with every program of the desktop: whatever lies at the path, a
    // link to another file included, is replaced by our own file and never written through.
    std::optional<QString> failure = makeUserFolders(folder);
    if (!failure)
        failure = writeFileNoFollow(path, text->toUtf8(), kDesktopEntryMode);
    if (failure) {
        qCWarning(lcDesktop, "Could not write %s: %s", qUtf8Printable(path), qUtf8Printable(*failure));
        co_return std::nullopt;
    }
    if (!registered) {
        const QStringList makeDefault{QStringLiteral("default"), handler.entryName, mimeType(handler.scheme)};
        const std::optional<QString> made = co_await runTool(QStringLiteral("xdg-mime"), makeDefault);
        if (!made) {
            qCWarning(lcDesktop, "xdg-mime could not make %s the handler of %s: links.", qUtf8Printable(path),
                      qUtf8Printable(handler.scheme));
        }
        // Desktops that read the folder's cache rather than mimeapps.list find it there too.
        if (!findProgram(QStringLiteral("update-desktop-database")).isEmpty()) {
            const QStringList update{QStringLiteral("-q"), folder};
            co_await runTool(QStringLiteral("update-desktop-database"), update);
        }
    }
    qCInfo(lcDesktop, "%s: links open %s, through %s.", qUtf8Printable(handler.scheme),
           qUtf8Printable(handler.program), qUtf8Printable(path));
    co_return path;
}

} // namespace tw
