// The real program over files that are not what they should be: a FIFO or a device at the scene
// file (every read path answers at once with the reason, and SIGTERM still ends the program),
// a FIFO at the settings file (one line, a plain exit status), a settings file that is a link
// to the user's own file (a launch leaves it alone), and a full file system under the scene
// file (a save fails on every path and loses nothing, also across a restart).
#include "tests/automation/AppUnderTest.h"
#include "tests/support/Await.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RerunSelf.h"
#include "tests/support/SpecialFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {
namespace {

constexpr auto kToken = "file-faults-token";
// Set in the copy of a test that runs in a mount namespace of its own.
constexpr auto kOwnMountsVariable = "TONEWICK_TEST_OWN_MOUNTS";

bool haveTools()
{
    return !builtProgram(QStringLiteral("tonewick")).isEmpty() && !builtProgram(QStringLiteral("tonewickctl")).isEmpty();
}

// Ends the program with SIGTERM; whether it was gone within the bound (a loaded machine's
// bound, far above what the program takes).
bool endsOnSigterm(AppUnderTest &app)
{
    ::kill(pid_t(app.pid()), SIGTERM);
    const bool ended = waitUntil([&] { return !app.isRunning(); }, std::chrono::seconds(10));
    app.stop();
    return ended;
}

ProcessResult dbusCall(const AppUnderTest &app, const char *method)
{
    return runProcess(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=com.plomet.Tonewick"), QStringLiteral("/com/plomet/Tonewick"),
                       QStringLiteral("com.plomet.Tonewick.Automation1.") + QLatin1String(method)},
                      app.environment());
}

TEST(FileFaults, AnythingButARegularSceneFileIsRefusedOnEveryPathAndTheProgramStillEnds)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    for (const SpecialFile kind : {SpecialFile::fifo, SpecialFile::zeroDevice}) {
        SCOPED_TRACE(specialFileName(kind));
        AppUnderTest app;
        PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
        ASSERT_TRUE(bus.start());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        const QString sceneFile = app.home() + QStringLiteral("/data/Tonewick/scenes-mock.json");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(sceneFile).path()));
        // A device behind a link, as a dotfile manager would link it; a FIFO in place.
        const QString node = kind == SpecialFile::fifo ? sceneFile : app.home() + QStringLiteral("/zero");
        if (!makeSpecialFile(node, kind))
            continue; // a device needs root
        if (node != sceneFile) {
            ASSERT_TRUE(QFile::link(node, sceneFile));
        }
        const QString base =
            app.startWithAPI({QStringLiteral("--mock")}, {{QStringLiteral("apiMockToken"), QString::fromLatin1(kToken)}});
        ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
        ASSERT_TRUE(app.waitForBusName());
        const QByteArray reason = sceneFile.toUtf8() + " is " + specialFileName(kind) + ", not a regular file";
        const auto message = [](const HttpReply &reply) {
            return reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString().toUtf8();
        };

        const HttpReply listed = curlRequest(QStringLiteral("GET"), base + QStringLiteral("/scenes"), QString::fromLatin1(kToken));
        EXPECT_EQ(listed.status, 500);
        EXPECT_TRUE(message(listed).contains(reason)) << listed.body.toStdString();
        const HttpReply saved = curlRequest(QStringLiteral("POST"), base + QStringLiteral("/scenes"),
                                            QString::fromLatin1(kToken), R"({"name":"Movie","volumeDb":-35})");
        EXPECT_EQ(saved.status, 500);
        EXPECT_TRUE(message(saved).contains(reason)) << saved.body.toStdString();

        const ProcessResult ctl = runProcess(builtProgram(QStringLiteral("tonewickctl")),
                                             {QStringLiteral("list"), QStringLiteral("scenes")}, app.environment());
        EXPECT_EQ(ctl.exitCode, 1);
        EXPECT_TRUE(ctl.err.contains(reason)) << ctl.err.toStdString();
        const ProcessResult suggested = dbusCall(app, "SuggestedScenes");
        EXPECT_NE(suggested.exitCode, 0);
        EXPECT_TRUE(suggested.err.contains(reason)) << suggested.err.toStdString();

        // Still answering, and the node is as it was.
        EXPECT_EQ(curlRequest(QStringLiteral("GET"), base + QStringLiteral("/status"), QString::fromLatin1(kToken)).status, 200);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(node).constData(), &status), 0);
        EXPECT_EQ(S_ISFIFO(status.st_mode), kind == SpecialFile::fifo);
        EXPECT_EQ(S_ISCHR(status.st_mode), kind == SpecialFile::zeroDevice);
        EXPECT_TRUE(endsOnSigterm(app)) << app.log().toStdString();
    }
}

TEST(FileFaults, AFifoAtTheSettingsFileEndsTheLaunchWithOneLine)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    ASSERT_TRUE(bus.start());
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString settings = app.home() + QStringLiteral("/config/plomet/Tonewick.conf");
    ASSERT_TRUE(makeSpecialFile(settings, SpecialFile::fifo));
    const ProcessResult launch =
        runProcess(builtProgram(QStringLiteral("tonewick")), {QStringLiteral("--mock")}, app.environment(), 15000);
    EXPECT_EQ(launch.exitCode, 1);
    const QByteArray expected = "Could not open the settings suite \"Tonewick\": " + settings.toUtf8()
        + " is a FIFO, not a regular file.\n";
    EXPECT_EQ(launch.err, expected);
    EXPECT_TRUE(QFileInfo(settings).exists() && !QFileInfo(settings).isFile());
}

// The user keeps Tonewick.conf among their dotfiles. A launch that changes nothing (the
// settings window's API section shown, the receiver connected) leaves their file byte for byte
// and its time alone; the link stays a link.
TEST(FileFaults, ALaunchLeavesALinkedSettingsFileAlone)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app;
    const QString settings = app.home() + QStringLiteral("/config/plomet/Tonewick.conf");
    const QString mine = app.home() + QStringLiteral("/dotfiles/tonewick.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mine).path()));
    const quint16 port = freeLoopbackPort();
    const QByteArray text = "# mine\n[General]\napiEnabled=true\napiPort=" + QByteArray::number(port)
        + "\napiMockToken=" + kToken + "\n";
    {
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ASSERT_TRUE(QFile::link(mine, settings));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &before), 0);

    ASSERT_TRUE(app.start({QStringLiteral("--mock"), QStringLiteral("--settings")}));
    const QString base = app.waitForAPI();
    ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
    EXPECT_EQ(curlRequest(QStringLiteral("GET"), base + QStringLiteral("/status"), QString::fromLatin1(kToken)).status, 200);
    app.stop();

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &after), 0);
    EXPECT_EQ(fileBytes(mine), text);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(QFileInfo(settings).isSymLink());
}

// A link loop at the scene file: it holds scenes that cannot be read, which is an error on every
// path (the API, tonewickctl's list and a scene run), never "no scenes".
TEST(FileFaults, ASceneFileThatCannotBeReachedIsAnErrorOnEveryPath)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    ASSERT_TRUE(bus.start());
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString sceneFile = app.home() + QStringLiteral("/data/Tonewick/scenes-mock.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sceneFile).path()));
    ASSERT_EQ(::symlink("scenes-mock.json", QFile::encodeName(sceneFile).constData()), 0);
    const QString base =
        app.startWithAPI({QStringLiteral("--mock")}, {{QStringLiteral("apiMockToken"), QString::fromLatin1(kToken)}});
    ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
    ASSERT_TRUE(app.waitForBusName());
    const QByteArray reason = sceneFile.toUtf8() + ": Too many levels of symbolic links";

    const HttpReply listed = curlRequest(QStringLiteral("GET"), base + QStringLiteral("/scenes"), QString::fromLatin1(kToken));
    EXPECT_EQ(listed.status, 500);
    const QJsonObject error = listed.json().value(QStringLiteral("error")).toObject();
    EXPECT_EQ(error.value(QStringLiteral("code")).toString(), QStringLiteral("scene_store_error")) << listed.body.toStdString();
    EXPECT_TRUE(error.value(QStringLiteral("message")).toString().toUtf8().contains(reason)) << listed.body.toStdString();

    const QString ctl = builtProgram(QStringLiteral("tonewickctl"));
    const ProcessResult list = runProcess(ctl, {QStringLiteral("list"), QStringLiteral("scenes")}, app.environment());
    const ProcessResult run = runProcess(ctl, {QStringLiteral("scene"), QStringLiteral("Movie")}, app.environment());
    for (const ProcessResult &result : {list, run}) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(reason)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    // Both say it alike.
    EXPECT_EQ(list.err, run.err);
    EXPECT_TRUE(QFileInfo(sceneFile).isSymLink());
}

// A user's dotfiles: the data folder is a link into another folder, and the scene file a link
// out of it with `..`. A scene saved through the API lands in the file the link leads to (no
// file appears where the link's text would lead if `..` were folded away), and is there after a
// restart, for the API and tonewickctl alike.
TEST(FileFaults, ASceneSavedThroughTheUsersDotfilesLinksIsThereAfterARestart)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    ASSERT_TRUE(bus.start());
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString home = app.home();
    ASSERT_TRUE(QDir(home + QStringLiteral("/data")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/store/share/Tonewick")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/store/dotfiles")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/dotfiles"))); // where folded text would lead
    writeFileBytes(home + QStringLiteral("/store/dotfiles/scenes-mock.json"), "[]\n");
    ASSERT_EQ(::symlink("store/share", QFile::encodeName(home + QStringLiteral("/data")).constData()), 0);
    ASSERT_EQ(::symlink("../../dotfiles/scenes-mock.json",
                        QFile::encodeName(home + QStringLiteral("/store/share/Tonewick/scenes-mock.json")).constData()),
              0);

    const QString token = QString::fromLatin1(kToken);
    QString base = app.startWithAPI({QStringLiteral("--mock")}, {{QStringLiteral("apiMockToken"), token}});
    ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
    const HttpReply saved =
        curlRequest(QStringLiteral("POST"), base + QStringLiteral("/scenes"), token, R"({"name":"Movie","volumeDb":-35})");
    EXPECT_EQ(saved.status, 201) << saved.body.toStdString();
    app.stop();
    EXPECT_TRUE(fileBytes(home + QStringLiteral("/store/dotfiles/scenes-mock.json")).contains("\"Movie\""));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/store/share/Tonewick/scenes-mock.json")).isSymLink());
    EXPECT_TRUE(QDir(home + QStringLiteral("/dotfiles")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    ASSERT_TRUE(app.start({QStringLiteral("--mock")}));
    base = app.waitForAPI();
    ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
    ASSERT_TRUE(app.waitForBusName());
    const HttpReply listed = curlRequest(QStringLiteral("GET"), base + QStringLiteral("/scenes"), token);
    EXPECT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body.contains("\"Movie\"")) << listed.body.toStdString();
    const ProcessResult ctl = runProcess(builtProgram(QStringLiteral("tonewickctl")),
                                         {QStringLiteral("list"), QStringLiteral("scenes")}, app.environment());
    EXPECT_EQ(ctl.exitCode, 0) << ctl.err.toStdString();
    EXPECT_EQ(ctl.out, QByteArray("Movie\n"));
}

// The data folder on a small file system that is full: saves and a delete through the API fail
// with the reason, the file on disk keeps both scenes, and a restart lists them. The file system
// is mounted in a mount namespace of the test's own (the test runs again inside one), never
// where the tests run.
TEST(FileFaults, ASaveOnAFullFileSystemFailsAndLosesNothing)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    if (!isRerunChild(kOwnMountsVariable)) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        const QStringList ownMounts = {QStringLiteral("unshare"), QStringLiteral("--mount"),
                                       QStringLiteral("--propagation"), QStringLiteral("private")};
        if (runProcess(ownMounts.first(), ownMounts.mid(1) << QStringLiteral("true"),
                       QProcessEnvironment::systemEnvironment())
                .exitCode != 0)
            GTEST_SKIP() << "cannot make a mount namespace (unshare --mount)";
        const ChildRun run = runSelf(kOwnMountsVariable, ownMounts, 100000);
        EXPECT_TRUE(run.finished && run.exitCode == 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("[       OK ] ") + currentTestName())) << run.output.toStdString();
        return;
    }
    AppUnderTest app;
    const QString folder = app.home() + QStringLiteral("/data/Tonewick");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0700"), 0)
        << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
    const QString sceneFile = folder + QStringLiteral("/scenes-mock.json");
    const QByteArray two = R"([{"name":"Alpha","input":"Tuner"},{"name":"Beta","volumeDb":-40}])";
    {
        QFile file(sceneFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(two), two.size());
        ASSERT_TRUE(file.flush());
        file.close();
        // The rest of the file system, filled.
        QFile filler(folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }

    const QString base =
        app.startWithAPI({QStringLiteral("--mock")}, {{QStringLiteral("apiMockToken"), QString::fromLatin1(kToken)}});
    ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
    const QString token = QString::fromLatin1(kToken);
    for (const char *body : {R"({"name":"Gamma","volumeDb":-35})", R"({"name":"Delta","input":"Tuner"})"}) {
        const HttpReply saved = curlRequest(QStringLiteral("POST"), base + QStringLiteral("/scenes"), token, body);
        EXPECT_EQ(saved.status, 500) << body;
        EXPECT_TRUE(saved.body.contains("No space left on device")) << saved.body.toStdString();
    }
    const HttpReply removed = curlRequest(QStringLiteral("DELETE"), base + QStringLiteral("/scenes/Alpha"), token);
    EXPECT_EQ(removed.status, 500);
    const auto names = [&] {
        QStringList out;
        const QJsonDocument listed =
            QJsonDocument::fromJson(curlRequest(QStringLiteral("GET"), base + QStringLiteral("/scenes"), token).body);
        const QJsonArray scenes = listed.isArray() ? listed.array() : listed.object().value(QStringLiteral("scenes")).toArray();
        for (const QJsonValue &scene : scenes)
            out << scene.toObject().value(QStringLiteral("name")).toString();
        return out;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    app.stop();
    EXPECT_EQ(fileBytes(sceneFile), two);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("scenes-mock.json")}));

    ASSERT_TRUE(app.start({QStringLiteral("--mock")}));
    ASSERT_FALSE(app.waitForAPI().isEmpty()) << app.log().toStdString();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

} // namespace
} // namespace tw::test
