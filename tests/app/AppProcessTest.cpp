// The real application as a user starts it: headless with --mock, a second launch handing
// over to the first on a private session bus, and the fatal stops with their messages.
#include "PrivateXdgDirs.h"

#include "platform/SingleInstance.h"
#include "platform/StandardPaths.h"
#include "tests/support/Await.h"
#include "tests/support/PrivateSessionBus.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace tw;

namespace {
const QString kProgram = QStringLiteral(TONEWICK_BIN_DIR "/tonewick");
constexpr auto kLiveMockStatus = "Status: MOCK DATA  \u00b7  Live \u00b7 polling";

// A started application whose stderr is collected as it comes.
class AppProcess {
public:
    AppProcess(const QProcessEnvironment &env, const QStringList &arguments)
    {
        process_.setProcessEnvironment(env);
        process_.setProgram(kProgram);
        process_.setArguments(arguments);
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += QString::fromUtf8(process_.readAllStandardError()); });
        process_.start();
    }
    ~AppProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool waitForErr(const QString &text, int ms = 15000)
    {
        return test::waitUntil([&] { return err_.contains(text); }, std::chrono::milliseconds(ms));
    }
    // Waits for the end; the exit code, or -1 when it did not end in time.
    int finish(int ms = 10000)
    {
        if (!test::waitUntil([&] { return process_.state() == QProcess::NotRunning; },
                             std::chrono::milliseconds(ms)))
            return -1;
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    void signal(int number) const { ::kill(pid_t(process_.processId()), number); }
    qint64 pid() const { return process_.processId(); }
    QString err() const { return err_; }

private:
    QProcess process_;
    QString err_;
};

class AppProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(kProgram))
            GTEST_SKIP() << "build the tonewick target first";
        ASSERT_TRUE(bus_.isRunning());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("com.plomet.Tonewick.ui.info=true\ncom.plomet.Tonewick.instance.info=true\n"
                                  "com.plomet.Tonewick.app.info=true"));
        env.remove(QStringLiteral("XCTestConfigurationFilePath"));
        env.remove(QStringLiteral("XCTestBundlePath"));
        return env;
    }

    QTemporaryDir config_;
    QTemporaryDir data_;
    test::PrivateSessionBus bus_;
};
} // namespace

TEST_F(AppProcessTest, MockLaunchGoesLiveAndASecondLaunchHandsOver)
{
    AppProcess first(environment(), {QStringLiteral("--mock")});
    ASSERT_TRUE(first.waitForErr(QString::fromUtf8(kLiveMockStatus))) << first.err().toStdString();
    EXPECT_TRUE(first.err().contains("This process is the Tonewick instance"));
    // A launch that changes no setting writes no settings file, the mock one included.
    EXPECT_FALSE(QFile::exists(config_.path() + "/plomet/TonewickMock.conf"));
    EXPECT_FALSE(QFile::exists(config_.path() + "/plomet/Tonewick.conf"));

    AppProcess second(environment(), {QStringLiteral("--mock"), QStringLiteral("--settings")});
    EXPECT_EQ(second.finish(), 0) << second.err().toStdString();
    EXPECT_TRUE(first.waitForErr(QStringLiteral("A later launch handed over 2 arguments.")))
        << first.err().toStdString();
    EXPECT_TRUE(first.isRunning());

    // A link the running one would drop (no sign-in waits for one) is declined: the later
    // launch says so and fails, and nothing of it is carried out. A query is never shown nor
    // logged.
    const QString ignores = QStringLiteral("Tonewick is running but ignores ");
    const struct {
        QStringList arguments;
        QString said;
    } links[] = {
        {{"--mock", "tonewick://spotify-callback?code=SECRETCODE"},
         ignores + "the link \u201Ctonewick://spotify-callback\u201D: no Spotify sign-in is waiting for it.\n"},
        {{"--mock", "--settings", "TONEWICK://elsewhere/page?code=SECRETCODE"},
         ignores + "the link \u201Ctonewick://elsewhere/page\u201D: it is not the callback of a Spotify sign-in.\n"},
        {{"--mock", "tonewick://a b%zz"}, ignores + "a malformed tonewick:// link.\n"},
    };
    for (const auto &c : links) {
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        AppProcess link(environment(), c.arguments);
        EXPECT_EQ(link.finish(), 1) << line;
        EXPECT_TRUE(link.err().endsWith(c.said)) << line << ": " << link.err().toStdString();
        EXPECT_FALSE(link.err().contains("SECRETCODE")) << line;
    }
    EXPECT_TRUE(first.waitForErr(QStringLiteral("Declined a later launch: ") + ignores));
    EXPECT_FALSE(first.err().contains("SECRETCODE"));
    EXPECT_EQ(first.err().count(QStringLiteral("A later launch handed over")), 1) << first.err().toStdString();

    // A launch with too many arguments says so, and only so: the running one did answer.
    AppProcess refused(environment(), QStringList(kMaxHandOverArguments + 1, QStringLiteral("--settings")));
    EXPECT_EQ(refused.finish(), 1);
    EXPECT_TRUE(refused.err().contains(QStringLiteral("too many or too long."))) << refused.err().toStdString();
    EXPECT_FALSE(refused.err().contains(QStringLiteral("did not answer"))) << refused.err().toStdString();
    EXPECT_TRUE(first.isRunning());
}

// The status line marks --read-only in fixture mode too, as it does with a real receiver.
TEST_F(AppProcessTest, MockReadOnlyLaunchMarksTheStatusLine)
{
    AppProcess app(environment(), {QStringLiteral("--mock"), QStringLiteral("--read-only")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8("Status: MOCK DATA  \u00b7  READ-ONLY  \u00b7  Live \u00b7 polling")))
        << app.err().toStdString();

    // A later launch in fixture mode drops nothing: the running one takes it, with or without
    // --read-only (this run refuses every change anyway).
    for (const QStringList &later : {QStringList{"--mock", "--settings"}, QStringList{"--mock", "--read-only"}}) {
        AppProcess again(environment(), later);
        EXPECT_EQ(again.finish(), 0) << again.err().toStdString();
    }
    EXPECT_TRUE(test::waitUntil([&app] { return app.err().count(QStringLiteral("A later launch handed over 2 arguments.")) == 2; }))
        << app.err().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(), 0) << app.err().toStdString();
}

// A later launch that asks for what only a start takes is told that the running Tonewick
// lacks it, and fails; the running one takes nothing of it and stays as it was.
TEST_F(AppProcessTest, SecondLaunchSaysWhichStartOptionsTheRunningOneLacks)
{
    AppProcess first(environment(), {QStringLiteral("--mock")});
    ASSERT_TRUE(first.waitForErr(QString::fromUtf8(kLiveMockStatus))) << first.err().toStdString();
    const QString readOnly = QStringLiteral("Tonewick is already running without --read-only; quit it first.\n");
    // A launch without --mock was meant for the real receiver, whatever else it asks.
    const QString withMock = QStringLiteral("Tonewick is already running with --mock; quit it first.\n");
    const struct {
        QStringList arguments;
        QString declined; // empty: taken
    } cases[] = {
        {{}, withMock},
        {{"--settings"}, withMock},
        {{"--read-only"}, withMock},
        {{"tonewick://spotify-callback?code=x"}, withMock},
        {{"--mock", "--read-only", "--settings"}, readOnly},
        {{"--mock", "--mock-airplay=network"},
         "Tonewick is already running without --mock-airplay=network; quit it first.\n"},
        {{"--mock", "--mock-discovery-empty", "--spotify"},
         "Tonewick is already running without --mock-discovery-empty; quit it first.\n"},
        {{"--mock", "--settings"}, {}},
    };
    for (const auto &c : cases) {
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        AppProcess later(environment(), c.arguments);
        const int code = later.finish();
        if (c.declined.isEmpty()) {
            EXPECT_EQ(code, 0) << line << later.err().toStdString();
        } else {
            EXPECT_EQ(code, 1) << line;
            // The sentence is the launch's last line (Qt may warn about the test's runtime folder first).
            EXPECT_TRUE(later.err().endsWith(c.declined)) << line << ": " << later.err().toStdString();
        }
    }
    EXPECT_TRUE(first.waitForErr(QStringLiteral("A later launch handed over 2 arguments.")));
    EXPECT_EQ(first.err().count(QStringLiteral("A later launch handed over")), 1) << first.err().toStdString();
    EXPECT_FALSE(first.err().contains(QStringLiteral("READ-ONLY"))) << first.err().toStdString();
    EXPECT_TRUE(first.isRunning());
}

TEST_F(AppProcessTest, SigtermQuitsInOrder)
{
    AppProcess app(environment(), {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(), 0) << app.err().toStdString();
}

TEST_F(AppProcessTest, WithoutASessionBusRunsAlone)
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    AppProcess app(env, {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    EXPECT_EQ(app.err().count("running as a lone instance"), 1);
}

TEST_F(AppProcessTest, FatalStopsPrintTheirMessageAndFail)
{
    {
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        AppProcess app(env, {});
        EXPECT_EQ(app.finish(), 1);
        EXPECT_EQ(app.err(), QStringLiteral("Tonewick needs a graphical display: neither DISPLAY nor "
                                            "WAYLAND_DISPLAY is set.\n"));
    }
    {
        // A config "folder" that is a plain file: the mock suite cannot be created.
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), blocker);
        AppProcess app(env, {QStringLiteral("--mock")});
        EXPECT_EQ(app.finish(), 1);
        EXPECT_TRUE(app.err().contains("Could not open the settings suite \"TonewickMock\""))
            << app.err().toStdString();

        // A data "folder" that is a plain file: the API's scene file has no place.
        env = environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), blocker);
        AppProcess noScenes(env, {QStringLiteral("--mock")});
        EXPECT_EQ(noScenes.finish(), 1);
        EXPECT_TRUE(noScenes.err().contains("\nCould not set up the API's scene store: ") ||
                    noScenes.err().startsWith("Could not set up the API's scene store: "))
            << noScenes.err().toStdString();
    }
}

// The command line answers before any display or bus is needed: a run without a display
// (nor a session bus) gets the usage, the version or a refusal, and every option the program
// reads, Qt's own included, passes on to the display check.
TEST_F(AppProcessTest, CommandLineAnswersWithoutADisplay)
{
    QProcessEnvironment env = environment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    const QString noDisplay =
        QStringLiteral("Tonewick needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
    const QString unknown = QStringLiteral("unknown option \u201C%1\u201D.");

    enum class Answer { usage, version, refused, passedOn };
    const struct {
        QStringList arguments;
        Answer answer;
        QString refusal; // the refusal's first line, after "tonewick: "
    } cases[] = {
        {{"--help"}, Answer::usage, {}},
        {{"-h"}, Answer::usage, {}},
        {{"--mock", "--read-only", "--help"}, Answer::usage, {}},
        {{"--version"}, Answer::version, {}},
        {{"--mock", "--version", "--bogus"}, Answer::version, {}},
        {{"--bogus"}, Answer::refused, unknown.arg("--bogus")},
        {{"--mock", "--mockery"}, Answer::refused, unknown.arg("--mockery")},
        {{"--mock-airplay"}, Answer::refused, unknown.arg("--mock-airplay")},
        {{"--style", "Fusion", "--read-only=1"}, Answer::refused, unknown.arg("--read-only=1")},
        // One dash is Qt's spelling, not ours; a word of one dash that Qt does not read either
        // is refused, not ignored.
        {{"-read-only"}, Answer::refused,
         "unknown option \u201C-read-only\u201D; Tonewick's options take two dashes: \u201C--read-only\u201D."},
        {{"--mock", "-mock-airplay=busy"}, Answer::refused,
         "unknown option \u201C-mock-airplay=busy\u201D; Tonewick's options take two dashes: "
         "\u201C--mock-airplay=busy\u201D."},
        {{"-v"}, Answer::refused, unknown.arg("-v")},
        {{"-x", "plain-word"}, Answer::refused, unknown.arg("-x")},
        {{"--mock", "--mock-airplay=refsued"}, Answer::refused,
         "unknown scenario \u201Crefsued\u201D for --mock-airplay."},
        {{"--mock-airplay="}, Answer::refused, "unknown scenario \u201C\u201D for --mock-airplay."},
        {{"--mock", "--read-only", "--mock-airplay=network", "--mock-discovery-empty", "--settings", "--spotify"},
         Answer::passedOn, {}},
        {{"--mock-airplay=not-found", "--mock-airplay=notFound", "--mock-airplay=takeover", "--mock"},
         Answer::passedOn, {}},
        // The fixture variants need fixture mode: without it they would change nothing.
        {{"--mock-airplay=ok"}, Answer::refused, "--mock-airplay=ok needs --mock."},
        {{"--read-only", "--mock-discovery-empty"}, Answer::refused, "--mock-discovery-empty needs --mock."},
        {{"--mock-discovery-empty", "--mock-airplay=busy", "--settings"}, Answer::refused,
         "--mock-discovery-empty and --mock-airplay=busy need --mock."},
        {{"tonewick://spotify-callback?code=x"}, Answer::passedOn, {}},
        {{"--style", "Fusion", "-style", "Fusion", "--style=Fusion", "-stylesheet", "--not-ours.qss", "--reverse",
          "-reverse", "-qwindowtitle", "T", "--qwindowgeometry=10x10", "-session", "s1", "-name", "n"},
         Answer::passedOn, {}},
        {{"-geometry", "640x480", "-qwindowgeometry", "10x10", "-platformtheme", "x", "-visual", "33"},
         Answer::passedOn, {}},
        // A word is no option and, unless it is a link, nobody's: it is refused, not dropped.
        {{"--settings", "plain-word"}, Answer::refused,
         "\u201Cplain-word\u201D is neither an option nor a tonewick:// link."},
        // After "--" nothing is an option, a link is still a link.
        {{"--", "--mock", "--mock-airplay=bogus"}, Answer::refused,
         "\u201C--mock\u201D follows \u201C--\u201D, where only a tonewick:// link may stand."},
        {{"--", "--after-the-end", "-v"}, Answer::refused,
         "\u201C--after-the-end\u201D follows \u201C--\u201D, where only a tonewick:// link may stand."},
        {{"--settings", "--", "tonewick://spotify-callback?code=x"}, Answer::passedOn, {}},
    };
    for (const auto &c : cases) {
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(kProgram, c.arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << line;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        switch (c.answer) {
        case Answer::usage:
            EXPECT_EQ(process.exitCode(), 0) << line;
            EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: tonewick "))) << line << out.toStdString();
            for (const char *option : {"--mock ", "--mock-airplay=SCENARIO", "--read-only", "--settings",
                                       "--spotify", "--mock-discovery-empty", "--help", "--version", "takeover"})
                EXPECT_TRUE(out.contains(QLatin1String(option))) << line << " lacks " << option;
            EXPECT_EQ(err, QString()) << line;
            break;
        case Answer::version:
            EXPECT_EQ(process.exitCode(), 0) << line;
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tonewick \\d+\\.\\d+(\\.\\d+)*\n$")).match(out).hasMatch())
                << line << out.toStdString();
            EXPECT_EQ(err, QString()) << line;
            break;
        case Answer::refused:
            EXPECT_EQ(process.exitCode(), 2) << line;
            EXPECT_EQ(err.section(QLatin1Char('\n'), 0, 0), QStringLiteral("tonewick: ") + c.refusal) << line;
            EXPECT_TRUE(err.section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("Usage: tonewick "))) << line;
            // The usage names the scenarios.
            for (const char *named : {"--mock-airplay=SCENARIO", "refused", "not-found", "takeover"})
                EXPECT_TRUE(err.contains(QLatin1String(named))) << line << " lacks " << named;
            EXPECT_EQ(out, QString()) << line;
            break;
        case Answer::passedOn:
            EXPECT_EQ(process.exitCode(), 1) << line;
            EXPECT_EQ(err.toStdString(), noDisplay.toStdString()) << line;
            break;
        }
    }
}

// Qt's -platform option chooses the display back end as QT_QPA_PLATFORM does: with it the
// program runs where no display is set.
TEST_F(AppProcessTest, PlatformOptionStandsInForADisplay)
{
    QProcessEnvironment env = environment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    AppProcess app(env, {QStringLiteral("--mock"), QStringLiteral("--platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(), 0) << app.err().toStdString();
}

namespace {
// An X display from `from` on where nothing listens: no socket and no server's lock file.
QString unusedDisplay(int from)
{
    for (int number = from; number < from + 500; ++number) {
        const QString n = QString::number(number);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + n) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":") + n;
    }
    return {};
}
} // namespace

// An X display that cannot be reached is named in one line, and the run fails with a plain
// status (Qt would abort with a page of advice); a platform that needs no display runs.
TEST_F(AppProcessTest, UnreachableDisplayIsNamedInOneLine)
{
    const QString display = unusedDisplay(99);
    const QString other = unusedDisplay(display.mid(1).toInt() + 1);
    ASSERT_FALSE(display.isEmpty() || other.isEmpty());
    QProcessEnvironment base = environment();
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        base.remove(QString::fromLatin1(name));
    base.insert(QStringLiteral("DISPLAY"), display);
    const QString named = QStringLiteral("Tonewick cannot open the X display \u201C%1\u201D that %2 names.\n");
    const struct {
        const char *name;
        QString platform; // QT_QPA_PLATFORM, none when empty
        QStringList arguments;
        QString error; // empty: the run goes live
    } cases[] = {
        {"Qt's default", {}, {"--mock"}, named.arg(display, QStringLiteral("DISPLAY"))},
        {"xcb chosen", "xcb", {"--mock"}, named.arg(display, QStringLiteral("DISPLAY"))},
        {"-display before DISPLAY", {}, {"-display", other}, named.arg(other, QStringLiteral("-display"))},
        {"offscreen needs none", "offscreen", {"--mock"}, {}},
        {"-platform offscreen before xcb", "xcb", {"--mock", "-platform", "offscreen"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = base;
        if (!c.platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        AppProcess app(env, c.arguments);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
            app.signal(SIGTERM);
            EXPECT_EQ(app.finish(), 0) << app.err().toStdString();
        } else {
            EXPECT_EQ(app.finish(), 1);
            EXPECT_EQ(app.err().toStdString(), c.error.toStdString());
        }
    }
    // xcb chosen where no X display is set.
    QProcessEnvironment env = base;
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    AppProcess app(env, {});
    EXPECT_EQ(app.finish(), 1);
    EXPECT_EQ(app.err().toStdString(), "Tonewick needs an X display for the xcb platform, but DISPLAY is not set.\n");

    // WAYLAND_DISPLAY names a display where no compositor listens: Qt would try it, then X,
    // and abort with its page of advice when neither opens.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString wayland =
        QStringLiteral("Tonewick cannot open the Wayland display \u201Cwayland-none\u201D that WAYLAND_DISPLAY names");
    const struct {
        const char *name;
        QString x; // DISPLAY, none when empty
        QString error;
    } waylandCases[] = {
        {"without X", {}, wayland + QStringLiteral(", and DISPLAY is not set.\n")},
        {"X unreachable", display,
         wayland + QStringLiteral(", nor the X display \u201C%1\u201D that DISPLAY names.\n").arg(display)},
    };
    for (const auto &c : waylandCases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment waylandEnv = base;
        waylandEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        waylandEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-none"));
        if (c.x.isEmpty())
            waylandEnv.remove(QStringLiteral("DISPLAY"));
        else
            waylandEnv.insert(QStringLiteral("DISPLAY"), c.x);
        AppProcess waylandApp(waylandEnv, {QStringLiteral("--mock")});
        EXPECT_EQ(waylandApp.finish(), 1);
        EXPECT_EQ(waylandApp.err().toStdString(), c.error.toStdString());
    }
}

namespace {
const QString kX11Tool = QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/x11-tool.py");

// An X server of the test's own (Xvfb picks a free display number).
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        xvfb_.setProgram(QStringLiteral("Xvfb"));
        xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        xvfb_.start();
        if (!xvfb_.waitForStarted(5000))
            return;
        QByteArray out;
        while (!out.contains('\n') && xvfb_.waitForReadyRead(10000))
            out += xvfb_.readAllStandardOutput();
        if (out.contains('\n'))
            display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~VirtualDisplay()
    {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(3000))
            xvfb_.kill();
        xvfb_.waitForFinished(2000);
    }
    QString display() const { return display_; }

private:
    QProcess xvfb_;
    QString display_;
};

// Runs x11-tool.py on the display; its stdout, or a null string when it failed.
QString x11Tool(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("python3"), QStringList{kX11Tool} + arguments);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()) + QStringLiteral(" ");
}
} // namespace

class XvfbAppTest : public AppProcessTest {
protected:
    void SetUp() override
    {
        AppProcessTest::SetUp();
        if (IsSkipped())
            return;
        if (tw::findProgram(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(x_.display().isEmpty()) << "Xvfb did not start";
    }
    QProcessEnvironment xEnvironment() const
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x_.display());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    VirtualDisplay x_;
};

TEST_F(XvfbAppTest, WindowIsDrawnAndClosingItQuitsWithoutATray)
{
    AppProcess app(xEnvironment(), {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    EXPECT_TRUE(app.err().contains("The desktop offers no tray"));
    EXPECT_TRUE(test::waitUntil([&] { return x11Tool(x_.display(), {"geometry", "class:tonewick"}) == "1152 768\n "; }))
        << x11Tool(x_.display(), {"geometry", "class:tonewick"}).toStdString();

    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("screen.png"));
    ASSERT_FALSE(x11Tool(x_.display(), {"screenshot", shot}).isNull());
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The window (placed at the top left without a window manager) is brushed metal with
    // lettering: many shades, some bright.
    QSet<QRgb> colours;
    int bright = 0;
    for (int y = 0; y < 768; y += 4)
        for (int x = 0; x < 1152; x += 4) {
            colours.insert(image.pixel(x, y));
            bright += qGray(image.pixel(x, y)) > 120;
        }
    EXPECT_GT(colours.size(), 50);
    EXPECT_GT(bright, 20);

    ASSERT_FALSE(x11Tool(x_.display(), {"close", "class:tonewick"}).isNull());
    EXPECT_EQ(app.finish(), 0) << app.err().toStdString();
}

// A WAYLAND_DISPLAY where no compositor listens does not stop a run that X can take: Qt falls
// back to the X display, and so does the display check.
TEST_F(XvfbAppTest, ADeadWaylandDisplayFallsBackToX)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = xEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-none"));
    AppProcess app(env, {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(), 0) << app.err().toStdString();
}

// Quit as a user quits: the main window's "Quit Tonewick", pressed through the accessibility
// tree. Everything the run started is stopped in order and freed: in the sanitizer build a
// leak, a memory error or undefined behaviour at the end would be reported here (and make the
// exit code LeakSanitizer's own); in every build the exit is clean.
TEST_F(XvfbAppTest, QuitTonewickEndsCleanlyWithNothingLeftBehind)
{
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        GTEST_SKIP() << "at-spi2-core is not installed";
    QProcessEnvironment env = xEnvironment();
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QStringList asan = env.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    asan << QStringLiteral("detect_leaks=1");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.join(QLatin1Char(':')));
    QProcess accessibilityBus;
    accessibilityBus.setProcessEnvironment(env);
    accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(accessibilityBus.waitForStarted(5000));

    AppProcess app(env, {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    QProcess press;
    press.setProcessEnvironment(env);
    press.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/atspi-tool.py"),
                                                     QStringLiteral("press"), QString::number(app.pid()),
                                                     QStringLiteral("Quit Tonewick")});
    ASSERT_TRUE(press.waitForFinished(60000));
    EXPECT_EQ(press.exitCode(), 0) << press.readAllStandardError().toStdString();

    EXPECT_EQ(app.finish(30000), 0) << app.err().toStdString();
    for (const char *report : {"LeakSanitizer", "AddressSanitizer", "runtime error:"})
        EXPECT_FALSE(app.err().contains(QLatin1String(report))) << app.err().toStdString();

    accessibilityBus.terminate();
    if (!accessibilityBus.waitForFinished(3000))
        accessibilityBus.kill();
    accessibilityBus.waitForFinished(2000);
}

// A system tray on the test's display (trayer), ended with the test.
class Tray {
public:
    explicit Tray(const QProcessEnvironment &env)
    {
        trayer_.setProcessEnvironment(env);
        trayer_.start(QStringLiteral("trayer"), {});
    }
    ~Tray()
    {
        trayer_.terminate();
        if (!trayer_.waitForFinished(3000))
            trayer_.kill();
        trayer_.waitForFinished(2000);
    }
    // trayer owns the tray selection once its window is up.
    bool waitUntilUp(const QString &display)
    {
        return trayer_.waitForStarted(5000) &&
               test::waitUntil([&] { return !x11Tool(display, {"geometry", "panel"}).isNull(); });
    }

private:
    QProcess trayer_;
};

// Closes the window (found by its window class) and checks that it goes away while the process stays.
void expectCloseKeepsRunning(const QString &display, AppProcess &app)
{
    ASSERT_TRUE(test::waitUntil([&] { return !x11Tool(display, {"viewable", "class:tonewick"}).isNull(); }));
    ASSERT_FALSE(x11Tool(display, {"close", "class:tonewick"}).isNull());
    EXPECT_TRUE(test::waitUntil([&] { return x11Tool(display, {"viewable", "class:tonewick"}).isNull(); }));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_TRUE(app.isRunning()) << app.err().toStdString();
}

TEST_F(XvfbAppTest, WithATrayClosingTheWindowKeepsTonewickRunning)
{
    if (tw::findProgram(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "trayer is not installed";
    Tray tray(xEnvironment());
    ASSERT_TRUE(tray.waitUntilUp(x_.display()));

    AppProcess app(xEnvironment(), {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    EXPECT_TRUE(app.err().contains("Tonewick stays in the tray")) << app.err().toStdString();
    expectCloseKeepsRunning(x_.display(), app);
}

TEST_F(XvfbAppTest, ATrayThatTurnsUpAfterStartKeepsTonewickRunning)
{
    if (tw::findProgram(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "trayer is not installed";
    // As at login, when the panel starts after Tonewick.
    AppProcess app(xEnvironment(), {QStringLiteral("--mock")});
    ASSERT_TRUE(app.waitForErr(QString::fromUtf8(kLiveMockStatus))) << app.err().toStdString();
    EXPECT_TRUE(app.err().contains("The desktop offers no tray yet")) << app.err().toStdString();
    Tray tray(xEnvironment());
    ASSERT_TRUE(tray.waitUntilUp(x_.display()));
    expectCloseKeepsRunning(x_.display(), app);
}
