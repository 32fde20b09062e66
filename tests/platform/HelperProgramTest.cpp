// Desktop tools end with everything they started. A stand-in for xdg-mime (a script first on
// PATH) starts a grandchild that blocks reading a FIFO, as xdg-mime's grep does at a FIFO in the
// applications folder: when the tool's time is up, and when Tonewick quits, the grandchild is
// ended with it. And a FIFO or a device at the link handler's entry is gone before any tool
// reads the folder.
#include "platform/HelperProgram.h"
#include "platform/StandardPaths.h"
#include "platform/UrlSchemeHandler.h"
#include "tests/app/PrivateXdgDirs.h"
#include "tests/support/Await.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RerunSelf.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <utility>

#include <csignal>
#include <sys/stat.h>

namespace tw::test {
namespace {

constexpr auto kQuitChild = "TONEWICK_TEST_HELPER_QUIT";

const UrlSchemeHandler kHandler{QStringLiteral("tonewick"), QStringLiteral("com.plomet.Tonewick.UrlHandler.desktop"),
                                QStringLiteral("Tonewick"), QStringLiteral("/opt/tonewick/bin/tonewick")};

// A folder first on PATH with a script named xdg-mime in it. Every call first notes whether the
// link handler's entry is anything but a regular file or absent. "xdg-mime query …", when told
// to hang, writes its own pid and that of a grandchild reading a FIFO (which never gets a
// writer), then waits for it. Anything else answers at once, with nothing.
class StandInXdgMime {
public:
    StandInXdgMime()
        : path_("PATH", (dir_.path() + QLatin1Char(':')).toUtf8() + qgetenv("PATH")),
          entry_(QDir(userApplicationsFolder()).filePath(kHandler.entryName))
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
dir='%1'
entry='%2'
echo "$1" >> "$dir/calls"
if [ -e "$entry" ] && [ ! -f "$entry" ]; then echo "$1" >> "$dir/unreadable"; fi
if [ "$1" = query ] && [ -e "$dir/hang" ]; then
    echo $$ > "$dir/tool"
    grep -q tonewick "$dir/fifo" &
    echo $! > "$dir/grandchild"
    wait
fi
exit 0
)")
                                   .arg(dir_.path(), entry_);
        writeFileBytes(program(), script.toUtf8());
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fifoMade_ = makeSpecialFile(dir_.filePath(QStringLiteral("fifo")), SpecialFile::fifo);
    }

    void hangQueries() const { writeFileBytes(dir_.filePath(QStringLiteral("hang")), {}); }
    bool ready() const { return fifoMade_ && findProgram(QStringLiteral("xdg-mime")) == program(); }
    QString program() const { return dir_.filePath(QStringLiteral("xdg-mime")); }
    const QString &entry() const { return entry_; }
    // The calls made (their first argument), and those that found something unreadable at the
    // entry's path, one a line.
    QByteArray calls() const { return logged(QStringLiteral("calls")); }
    QByteArray unreadableSeenBy() const { return logged(QStringLiteral("unreadable")); }

    // The pids the query wrote (the tool's, the grandchild's), once both are there.
    std::optional<std::pair<pid_t, pid_t>> queryPids(std::chrono::milliseconds bound = std::chrono::seconds(10)) const
    {
        const auto read = [this](const char *name) {
            return fileBytes(dir_.filePath(QLatin1String(name))).trimmed().toInt();
        };
        if (!waitUntil([&] { return read("tool") > 0 && read("grandchild") > 0; }, bound))
            return std::nullopt;
        return std::pair{pid_t(read("tool")), pid_t(read("grandchild"))};
    }

private:
    QByteArray logged(const QString &name) const
    {
        const QString path = dir_.filePath(name);
        return QFile::exists(path) ? fileBytes(path) : QByteArray();
    }

    QTemporaryDir dir_;
    ScopedEnvironment path_;
    QString entry_;
    bool fifoMade_ = false;
};

// Gone, or a zombie its new parent has still to reap.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

bool endsSoon(pid_t pid)
{
    return waitUntil([pid] { return ended(pid); }, std::chrono::seconds(10));
}

TEST(HelperProgram, AToolWhoseTimeIsUpEndsWithWhatItStarted)
{
    PrivateXdgDirs xdg;
    StandInXdgMime tool;
    ASSERT_TRUE(tool.ready());
    tool.hangQueries();
    const HelperRun run = runHelperProgram(tool.program(), {QStringLiteral("query")}, std::chrono::milliseconds(500));
    EXPECT_EQ(run.result, HelperRun::Result::timedOut);
    const auto pids = tool.queryPids(std::chrono::milliseconds(0));
    ASSERT_TRUE(pids);
    EXPECT_TRUE(endsSoon(pids->first)) << "the tool runs on";
    EXPECT_TRUE(endsSoon(pids->second)) << "the tool's grandchild runs on";

    const HelperRun answered = runHelperProgram(tool.program(), {QStringLiteral("default")}, std::chrono::seconds(10));
    EXPECT_EQ(answered.result, HelperRun::Result::exited);
    EXPECT_TRUE(answered.succeeded());
}

// Quitting ends a tool still running, and its grandchild, at once; none starts afterwards.
// In a process of its own: a quit is for good.
TEST(HelperProgram, QuittingEndsAToolStillRunningWithWhatItStarted)
{
    if (!isRerunChild(kQuitChild)) {
        const ChildRun child = runSelf(kQuitChild);
        EXPECT_TRUE(child.finished);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
        return;
    }
    PrivateXdgDirs xdg;
    StandInXdgMime tool;
    ASSERT_TRUE(tool.ready());
    tool.hangQueries();
    std::future<HelperRun> running = std::async(std::launch::async, [&tool] {
        return runHelperProgram(tool.program(), {QStringLiteral("query")}, std::chrono::minutes(10));
    });
    const auto pids = tool.queryPids();
    ASSERT_TRUE(pids);
    endHelperPrograms();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the tool outlived the quit";
    EXPECT_EQ(running.get().result, HelperRun::Result::crashed);
    EXPECT_TRUE(endsSoon(pids->first)) << "the tool runs on";
    EXPECT_TRUE(endsSoon(pids->second)) << "the tool's grandchild runs on";
    EXPECT_EQ(runHelperProgram(tool.program(), {QStringLiteral("default")}, std::chrono::seconds(10)).result,
              HelperRun::Result::notStarted);
}

// A FIFO or a device at our entry's path (or a link to one) is gone before xdg-mime runs, and
// our entry takes its place. The first query hangs as one would on a FIFO elsewhere: it is
// ended at its time-out with its grandchild, and the registration goes on.
TEST(HelperProgram, AnUnreadableEntryIsGoneBeforeAnyToolReadsTheFolder)
{
    if (findProgram(QStringLiteral("update-desktop-database")).isEmpty())
        GTEST_SKIP() << "update-desktop-database is not installed";
    struct Case {
        SpecialFile kind;
        bool behindLink;
    };
    bool first = true;
    for (const Case c : {Case{SpecialFile::fifo, false}, Case{SpecialFile::fifo, true},
                         Case{SpecialFile::zeroDevice, false}, Case{SpecialFile::zeroDevice, true}}) {
        SCOPED_TRACE(std::string(specialFileName(c.kind)) + (c.behindLink ? " behind a link" : ""));
        PrivateXdgDirs xdg;
        StandInXdgMime tool;
        ASSERT_TRUE(tool.ready());
        const bool hangs = std::exchange(first, false);
        if (hangs)
            tool.hangQueries();
        ASSERT_TRUE(QDir().mkpath(userApplicationsFolder()));
        const QString node = c.behindLink ? xdg.dataHome() + QStringLiteral("/node") : tool.entry();
        if (!makeSpecialFile(node, c.kind))
            continue; // a device needs root
        if (c.behindLink) {
            ASSERT_TRUE(QFile::link(node, tool.entry()));
        }

        EXPECT_EQ(await(ensureUrlSchemeHandler(kHandler)), tool.entry());

        EXPECT_EQ(tool.calls(), QByteArray("query\ndefault\n"));
        EXPECT_EQ(tool.unreadableSeenBy(), QByteArray());
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(tool.entry()).constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(QString::fromUtf8(fileBytes(tool.entry())), urlSchemeHandlerEntry(kHandler).value());
        if (c.behindLink) {
            EXPECT_TRUE(QFileInfo(node).exists()) << "the node the link pointed to was removed";
        }
        if (hangs) {
            const auto pids = tool.queryPids(std::chrono::milliseconds(0));
            ASSERT_TRUE(pids);
            EXPECT_TRUE(endsSoon(pids->first));
            EXPECT_TRUE(endsSoon(pids->second)) << "the query's grandchild runs on";
        }
    }
}

} // namespace
} // namespace tw::test
