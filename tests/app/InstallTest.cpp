// `make install`'s script: what it puts where, the desktop entry it writes, and the prefixes
// it refuses.
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kScript = QStringLiteral(TONEWICK_SOURCE_DIR "/scripts/install-desktop.sh");
// The parent of the binary folder, handed to the script as its only argument; the prefix and
// staging folder travel in the environment instead.
const QString kBuildDir = QStringLiteral(TONEWICK_BIN_DIR "/..");

// Standard error is kept beside the exit code so that a failed check can print the script's own
// message.
struct ScriptRun {
    int exitCode;
    QString err;
};

// "group/key" -> value of a desktop entry, read line by line as the format has it.
QMap<QString, QString> readDesktopEntry(const QString &path)
{
    // A file that cannot be opened gives an empty map, so the caller's value checks fail against
    // empty strings.
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QString group;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only the first equals sign splits a line, so a value may hold more of them. With the
        // group "Desktop Entry", "Icon=com.plomet.Tonewick" has eq 4 and is stored under "Desktop
        // Entry/Icon".
        const int eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
        } else if (eq > 0 && !line.startsWith(QLatin1Char('#'))) {
            // Lines without an equals sign (eq -1) or with an empty key (eq 0) never get here. A
            // key repeated within its group keeps its last value.
            values.insert(group + QLatin1Char('/') + line.left(eq), line.mid(eq + 1));
        }
    }
    return values;
}

ScriptRun install(const QString &prefix, const QString &destdir)
{
    QProcess process;
    // Starts from the full environment so that bash and the tools the script calls are still found
    // through PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PREFIX"), prefix);
    env.insert(QStringLiteral("DESTDIR"), destdir);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("bash"), {kScript, kBuildDir});
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

TEST(InstallDesktop, InstallsBinaryEntryIconAndBusService)
{
    if (!QFile::exists(QStringLiteral(TONEWICK_BIN_DIR "/tonewick")))
        GTEST_SKIP() << "build the tonewick target first";
    QTemporaryDir stage;
    const QString prefix = QStringLiteral("/opt/tonewick-test");
    const ScriptRun run = install(prefix, stage.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Files land under the staging folder plus the prefix, while the paths written inside them
    // must carry the prefix alone, as the checks below expect.
    const QString root = stage.path() + prefix;
    EXPECT_TRUE(QFileInfo(root + "/bin/tonewick").isExecutable());
    EXPECT_TRUE(QFile::exists(root + "/share/icons/hicolor/scalable/apps/com.plomet.Tonewick.svg"));

    const QString desktop = root + "/share/applications/com.plomet.Tonewick.desktop";
    const auto entry = readDesktopEntry(desktop);
    EXPECT_EQ(entry.value("Desktop Entry/Exec"), prefix + "/bin/tonewick %u");
    EXPECT_EQ(entry.value("Desktop Entry/TryExec"), prefix + "/bin/tonewick");
    EXPECT_EQ(entry.value("Desktop Entry/MimeType"), QStringLiteral("x-scheme-handler/tonewick;"));
    EXPECT_EQ(entry.value("Desktop Entry/Icon"), QStringLiteral("com.plomet.Tonewick"));
    EXPECT_EQ(entry.value("Desktop Action settings/Exec"), prefix + "/bin/tonewick --settings");
    // Every action names its program by absolute path.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        // The slash matters: it matches the Exec key of every group but not "Desktop
        // Entry/TryExec".
        if (it.key().endsWith(QLatin1String("/Exec"))) {
            EXPECT_TRUE(it.value().startsWith(prefix + "/bin/")) << it.value().toStdString();
        }
    }
    // The validator is optional, so a machine without it skips just this check.
    if (!tw::findProgram(QStringLiteral("desktop-file-validate")).isEmpty()) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"), {desktop}), 0);
    }

    QFile service(root + "/share/dbus-1/services/com.plomet.Tonewick.service");
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(service.readAll());
    EXPECT_TRUE(text.contains("Name=com.plomet.Tonewick\n"));
    // The closing newline pins the end of the value: the bus starts the program without arguments.
    EXPECT_TRUE(text.contains("Exec=" + prefix + "/bin/tonewick\n"));
}

TEST(InstallDesktop, RefusesPrefixesADesktopEntryCannotHold)
{
    // All the prefixes share this folder, so the emptiness check also relies on the earlier
    // refusals having left nothing behind.
    QTemporaryDir stage;
    // The environment hands these over literally, so "$HOME" is not expanded. In an Exec line a
    // space separates arguments and a percent sign starts a field code.
    for (const char *prefix : {"relative/path", "/tmp/with space", "/tmp/quote\"d", "/tmp/$HOME", "/tmp/100%"}) {
        const ScriptRun run = install(QString::fromLatin1(prefix), stage.path());
        EXPECT_NE(run.exitCode, 0) << prefix;
        // The script's own tag tells a deliberate refusal from some other failure with a non-zero
        // exit code.
        EXPECT_TRUE(run.err.contains("install-desktop: ")) << run.err.toStdString();
        EXPECT_TRUE(QDir(stage.path()).isEmpty()) << prefix;
    }
}
