#include "platform/LoginItem.h"

#include "platform/NoFollowRead.h"
#include "platform/NoFollowWrite.h"
#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace tw {
namespace {
const QString kEntryName = QStringLiteral("com.plomet.Tonewick.desktop");
const QString kHiddenLine = QStringLiteral("Hidden=true");
const QString kGnomeOffLine = QStringLiteral("X-GNOME-Autostart-enabled=false");
// An entry of ours is a dozen short lines; anything far larger is not ours.
constexpr qint64 kLargestEntry = 64 * 1024;

using Group = QList<std::pair<QString, QString>>;

// The entry's text: none when no regular file of the user's is at the path (or it is too large
// to be ours).
std::optional<QByteArray> entryText()
{
    return readFileNoFollow(LoginItem::entryPath(), kLargestEntry);
}

// The key=value lines of the [Desktop Entry] group, keys as written.
Group mainGroup(const QByteArray &text)
{
    Group entries;
    bool inMain = false;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inMain || line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return entries;
}

std::optional<QString> valueOf(const Group &entries, const QString &key)
{
    for (const auto &[k, v] : entries)
        if (k == key)
            return v;
    return std::nullopt;
}

bool switchedOff(const Group &entries)
{
    return valueOf(entries, QStringLiteral("Hidden")) == QStringLiteral("true")
        || valueOf(entries, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false");
}

// The program of an Exec value: its string escapes undone, then its first argument unquoted.
QString execProgram(const QString &exec)
{
    QString plain;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar next = i + 1 < exec.size() ? exec[i + 1] : QChar();
        if (exec[i] != QLatin1Char('\\') || next.isNull()) {
            plain += exec[i];
            continue;
        }
        ++i;
        switch (next.unicode()) {
        case 's': plain += QLatin1Char(' '); break;
        case 'n': plain += QLatin1Char('\n'); break;
        case 't': plain += QLatin1Char('\t'); break;
        case 'r': plain += QLatin1Char('\r'); break;
        case '\\': plain += QLatin1Char('\\'); break;
        default: plain += QLatin1Char('\\'); plain += next; break;
        }
    }
    plain.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QString program;
    if (!plain.startsWith(QLatin1Char('"')))
        return plain.section(QLatin1Char(' '), 0, 0);
    for (qsizetype i = 1; i < plain.size() && plain[i] != QLatin1Char('"'); ++i) {
        if (plain[i] == QLatin1Char('\\') && i + 1 < plain.size())
            ++i;
        program += plain[i];
    }
    return program;
}

bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    if (!program.contains(QLatin1Char('/')))
        return !findProgram(program).isEmpty();
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}
} // namespace

LoginItem::LoginItem(QString program)
    : program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString LoginItem::entryPath()
{
    return xdgConfigHome() + QStringLiteral("/autostart/") + kEntryName;
}

LoginItemStatus LoginItem::status() const
{
    const std::optional<QByteArray> text = entryText();
    if (!text)
        return LoginItemStatus::notRegistered;
    const Group entries = mainGroup(*text);
    if (!programExists(execProgram(valueOf(entries, QStringLiteral("Exec")).value_or(QString()))))
        return LoginItemStatus::notFound;
    return switchedOff(entries) ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
}

QString LoginItem::quotedExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The key's value is a string: its own escapes come on top of the quoting, and a field
    // code stands for itself only when doubled.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

std::optional<QString> LoginItem::registerItem() const
{
    const QString path = entryPath();
    if (const std::optional<QString> failure = makeUserFolders(QFileInfo(path).absolutePath()))
        return failure;
    const Group old = mainGroup(entryText().value_or(QByteArray()));
    QStringList lines{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                      QStringLiteral("Name=Tonewick"),
                      QStringLiteral("Comment=Control a networked Yamaha AV receiver from the desktop"),
                      QStringLiteral("Exec=") + quotedExecArgument(QFileInfo(program_).absoluteFilePath()),
                      QStringLiteral("Icon=com.plomet.Tonewick"), QStringLiteral("Terminal=false")};
    if (valueOf(old, QStringLiteral("Hidden")) == QStringLiteral("true"))
        lines << kHiddenLine;
    if (valueOf(old, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        lines << kGnomeOffLine;
    // The autostart folder is read by the whole session: a link at our entry's path is
    // replaced by our own file, never written through.
    return writeFileNoFollow(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), kDesktopEntryMode);
}

std::optional<QString> LoginItem::unregisterItem() const
{
    // Whatever is at the path goes, a link too (one whose target is gone included): an entry
    // left there would still be started, or read as ours.
    if (::unlink(QFile::encodeName(entryPath()).constData()) == 0 || errno == ENOENT)
        return std::nullopt;
    return QString::fromStdString(std::generic_category().message(errno));
}

} // namespace tw
