// The intents on the session bus and through tonewickctl, end to end: the app in fixture mode
// on a private session bus, tonewickctl's output and exit codes, the bus errors' names, the
// desktop entry's actions, read-only refusals and a Secret Service that never answers against
// a fake receiver, and starting the app through bus activation.
#include "automation/CtlArguments.h"
#include "tests/automation/AppUnderTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>

namespace tw::test {
namespace {

// Goes into the app's settings as apiMockToken and is sent with each curl request, so both sides
// have to use this one constant.
constexpr auto kMockToken = "bus-test-token";

// Both programs are needed: tonewickctl is the client and tonewick the service behind it.
// builtProgram gives an empty path for a missing one, and the tests then skip instead of failing.
bool haveTools()
{
    return !builtProgram(QStringLiteral("tonewick")).isEmpty() && !builtProgram(QStringLiteral("tonewickctl")).isEmpty();
}

// The app in mock mode with its API on, on a private bus. GoogleTest builds a new fixture for each
// test, so scenes, volume and mute states do not carry over from one test to the next.
class DBusIntentTest : public ::testing::Test {
protected:
    // The order matters: the bus address is known only once the bus runs, and the app has to find
    // it in its environment when it starts.
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "build tonewick and tonewickctl first";
        ASSERT_TRUE(bus.start());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        base = app.startWithAPI({QStringLiteral("--mock")},
                                {{QStringLiteral("apiMockToken"), QString::fromLatin1(kMockToken)}});
        ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
        // A running API does not show that the bus name is owned, and the tests use both, so this
        // waits for the name as well.
        ASSERT_TRUE(app.waitForBusName());
    }

    ProcessResult ctl(const QStringList &arguments)
    {
        // Running with the app's environment leads tonewickctl to the private bus. With the test
        // process's own environment it would talk to the session bus of whoever runs the tests.
        return runProcess(builtProgram(QStringLiteral("tonewickctl")), arguments, app.environment());
    }
    // Reads the state over HTTP, a path separate from the bus, so a command's effect is checked
    // apart from what tonewickctl printed about it.
    QJsonObject status()
    {
        return curlRequest(QStringLiteral("GET"), base + QStringLiteral("/status"), QString::fromLatin1(kMockToken)).json();
    }

    // The bus is built from app.home(), so app has to be declared before it. Destruction runs in
    // reverse: the bus ends before the app object removes the temporary folder that holds the
    // bus's files.
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    QString base;
};

TEST_F(DBusIntentTest, TonewickctlPrintsDialogsAndRefusals)
{
    // The rows run in order against one app, and the status checks after the loop depend on what
    // they leave behind. -25.26 goes to the nearest half decibel: it is 0.24 from -25.5 and 0.26
    // from -25.0, so -25.5 is set. "hdmi 3" finds HDMI3, so case and the space do not count. Exit
    // code 1 is a refused intent, 2 a usage error.
    const struct {
        QStringList arguments;
        int exitCode;
        const char *out; // stdout on success, stderr otherwise
    } cases[] = {
        {{"volume", "-30"}, 0, "Volume -30.0 dB.\n"},
        {{"volume", "--", "-25.26"}, 0, "Volume -25.5 dB.\n"},
        {{"volume", "-10"}, 1, "-10.0 dB is above the volume cap of -20.0 dB.\n"},
        {{"volume", "-90"}, 1, "-90.0 dB is below the receiver's range.\n"},
        {{"input", "hdmi", "3"}, 0, "Switched to HDMI3.\n"},
        {{"input", "--zone", "Room", "tv"}, 0, "Switched to TV.\n"},
        {{"sound-mode", "2CH STEREO"}, 0, "Sound mode 2ch Stereo.\n"},
        {{"power", "off", "--zone", "Room"}, 0, "Done.\n"},
        {{"mute"}, 0, "Muted.\n"},
        {{"scene", "Nope"}, 1, "No scene called \"Nope\".\n"},
        {{"list", "inputs", "--match", "hdmi"}, 0, "HDMI3\n"},
        {{"volume", "loud"}, 2, nullptr},
        {{"dance"}, 2, nullptr},
    };
    for (const auto &c : cases) {
        const ProcessResult result = ctl(c.arguments);
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << line << ": " << result.err.toStdString();
        // A null text marks the usage errors, whose wording is left open here; they just have to
        // keep stdout empty.
        if (c.out)
            EXPECT_EQ(QString::fromUtf8(c.exitCode == 0 ? result.out : result.err), QString::fromUtf8(c.out)) << line;
        else
            EXPECT_TRUE(result.out.isEmpty()) << line;
    }
    const ProcessResult unknown = ctl({QStringLiteral("input"), QStringLiteral("bogus")});
    EXPECT_EQ(unknown.exitCode, 1);
    // The literal is split before "bogus" because b is a hexadecimal digit and would otherwise be
    // read as part of the \x9c escape. Just the start is compared, which leaves the rest of the
    // suggested names open.
    EXPECT_TRUE(unknown.err.startsWith("No input called \xe2\x80\x9c" "bogus\xe2\x80\x9d. Try one of: TV, ")) << unknown.err.toStdString();

    const QJsonObject now = status();
    // -25.5 is the last accepted volume: the refused -10 and -90 that followed it changed nothing.
    EXPECT_EQ(now.value(QStringLiteral("volumeDb")).toDouble(), -25.5);
    EXPECT_EQ(now.value(QStringLiteral("input")).toString(), QStringLiteral("HDMI3"));
    EXPECT_EQ(now.value(QStringLiteral("soundMode")).toString(), QStringLiteral("2ch Stereo"));
    EXPECT_TRUE(now.value(QStringLiteral("mute")).toBool());
    // The commands given with --zone Room must have landed here. Main keeping HDMI3 while zone2
    // shows TV proves that the two inputs were not mixed up.
    const QJsonObject zone2 = curlRequest(QStringLiteral("GET"), base + QStringLiteral("/status?zone=zone2"),
                                          QString::fromLatin1(kMockToken)).json();
    EXPECT_EQ(zone2.value(QStringLiteral("power")).toString(), QStringLiteral("standby"));
    EXPECT_EQ(zone2.value(QStringLiteral("input")).toString(), QStringLiteral("TV"));
}

TEST_F(DBusIntentTest, ScenesRunAndListThroughTheBus)
{
    // An empty list says so on stderr and leaves stdout to the names.
    const struct {
        QStringList arguments;
        const char *said;
    } empty[] = {
        {{"list", "scenes"}, "No scenes are saved.\n"},
        {{"list", "scenes", "--match", "night"}, "No scene matches \"night\".\n"},
        {{"list", "inputs", "--match", "gramophone"}, "No input matches \"gramophone\".\n"},
    };
    for (const auto &c : empty) {
        const ProcessResult listed = ctl(c.arguments);
        const std::string line = c.arguments.join(QLatin1Char(' ')).toStdString();
        // An empty list is not a failure, so the exit code stays 0 and a script can tell it from a
        // refused call.
        EXPECT_EQ(listed.exitCode, 0) << line << ": " << listed.err.toStdString();
        EXPECT_EQ(listed.out, QByteArray()) << line;
        EXPECT_EQ(QString::fromUtf8(listed.err), QString::fromUtf8(c.said)) << line;
    }

    // The scene is saved through the HTTP API and then listed and run through the bus, which shows
    // that both work on the same scenes.
    const HttpReply saved = curlRequest(QStringLiteral("POST"), base + QStringLiteral("/scenes"),
                                        QString::fromLatin1(kMockToken), R"({"name":"Movie night","volumeDb":-33})");
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    EXPECT_EQ(ctl({QStringLiteral("list"), QStringLiteral("scenes")}).out, "Movie night\n");
    // The match ignores case and looks inside the name: "NIGHT" finds "Movie night".
    EXPECT_EQ(ctl({QStringLiteral("list"), QStringLiteral("scenes"), QStringLiteral("--match"), QStringLiteral("NIGHT")}).out,
              "Movie night\n");
    const ProcessResult ran = ctl({QStringLiteral("scene"), QStringLiteral("Movie"), QStringLiteral("night")});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out, "Ran Movie night.\n");
    // -33 dB lies under the mock's cap of -20 dB, so the scene's volume is applied unchanged.
    EXPECT_EQ(status().value(QStringLiteral("volumeDb")).toDouble(), -33.0);
}

TEST_F(DBusIntentTest, BusErrorsAreNamedAfterTheIntentErrors)
{
    // Each call holds a method and its arguments in dbus-send's type:value form. NaN needs a check
    // of its own because every ordered comparison with it is false, so range tests such as "above
    // the cap" would not catch it. An unknown power word is reported under the bus's standard
    // InvalidArgs name, not under one of the interface's own errors.
    const struct {
        QStringList call;
        const char *error;
    } cases[] = {
        {{"com.plomet.Tonewick.Automation1.SetVolume", "double:-10", "string:main"},
         "com.plomet.Tonewick.Automation1.Error.AboveCap: -10.0 dB is above the volume cap of -20.0 dB."},
        {{"com.plomet.Tonewick.Automation1.SetVolume", "double:nan", "string:main"},
         "com.plomet.Tonewick.Automation1.Error.NotANumber: The volume is not a number of dB."},
        {{"com.plomet.Tonewick.Automation1.SetSoundMode", "string:jazz club"},
         "com.plomet.Tonewick.Automation1.Error.UnknownName: No sound mode called \xe2\x80\x9cjazz club\xe2\x80\x9d."},
        {{"com.plomet.Tonewick.Automation1.SetPower", "string:toggle", "string:main"},
         "org.freedesktop.DBus.Error.InvalidArgs: Unknown power \"toggle\""},
    };
    for (const auto &c : cases) {
        const ProcessResult result = runProcess(
            QStringLiteral("dbus-send"),
            QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                        QStringLiteral("--dest=com.plomet.Tonewick"), QStringLiteral("/com/plomet/Tonewick")}
                + c.call,
            app.environment());
        EXPECT_NE(result.exitCode, 0);
        // dbus-send puts a prefix of its own before the error name, hence contains and not an
        // exact comparison.
        EXPECT_TRUE(result.err.contains(c.error)) << result.err.toStdString();
    }
    const ProcessResult suggested = runProcess(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=com.plomet.Tonewick"),
         QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("com.plomet.Tonewick.Automation1.SuggestedSoundModes")},
        app.environment());
    EXPECT_EQ(suggested.exitCode, 0) << suggested.err.toStdString();
    // dbus-send prints each text in a reply as string "...", so the quotes are part of what is
    // looked for.
    EXPECT_TRUE(suggested.out.contains("string \"Straight\""));
}

TEST_F(DBusIntentTest, DesktopActionsRunThroughTheSameIntents)
{
    // A desktop entry has the layout of an INI file, so QSettings can read it: the group is
    // "Desktop Action mute", for example, and the key is Exec.
    QSettings entry(QStringLiteral(TONEWICK_SOURCE_DIR "/packaging/com.plomet.Tonewick.desktop"), QSettings::IniFormat);
    const struct {
        const char *action;
        const char *dialog;
    } actions[] = {{"power-on", "Done.\n"}, {"mute", "Muted.\n"}, {"unmute", "Unmuted.\n"}, {"standby", "Done.\n"}};
    // The order decides the final state checked below: unmute follows mute and standby comes last,
    // so the app must end up unmuted and in standby.
    for (const auto &action : actions) {
        const QString exec = entry.value(QStringLiteral("Desktop Action %1/Exec").arg(QString::fromLatin1(action.action))).toString();
        QStringList words = exec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A missing action or Exec key gives no words, and takeFirst on an empty list is not
        // allowed, so this has to stop the test first.
        ASSERT_FALSE(words.isEmpty()) << action.action;
        // Takes the program name off the list as well as checking it. ctl supplies the path of the
        // built tonewickctl, so just the arguments may remain.
        ASSERT_EQ(words.takeFirst(), QStringLiteral("tonewickctl")) << action.action;
        const ProcessResult result = ctl(words);
        EXPECT_EQ(result.exitCode, 0) << action.action << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, QByteArray(action.dialog)) << action.action;
    }
    EXPECT_EQ(status().value(QStringLiteral("power")).toString(), QStringLiteral("standby"));
    EXPECT_FALSE(status().value(QStringLiteral("mute")).toBool());
}

// Read-only against a receiver: every intent that would change it is refused with the
// read-only sentence (exit 1, bus error ReadOnly), also while the local API is off; reads still
// answer, and the receiver sees no set command.
// The real app outside mock mode on a private session bus, its receiver a fake on loopback.
class LiveApp : public ::testing::Test {
protected:
    // The app is not started here, since a test may first have to put a Secret Service on the bus
    // or choose arguments and settings.
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "build tonewick and tonewickctl first";
        ASSERT_TRUE(receiver.listen());
        ASSERT_TRUE(bus.start());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    }
    // Starts the app with the receiver's address and `settings`, and waits for its bus name.
    bool start(const QStringList &arguments, QMap<QString, QString> settings = {})
    {
        // Inserted last, so the fake's address replaces any receiverHost a test passes. The
        // settings file has to be written before the app starts.
        settings.insert(QStringLiteral("receiverHost"), receiver.host());
        app.writeSettings(QStringLiteral("Tonewick"), settings);
        return app.start(arguments) && app.waitForBusName();
    }
    ProcessResult ctl(const QStringList &arguments, int timeoutMs = 20000)
    {
        return runProcess(builtProgram(QStringLiteral("tonewickctl")), arguments, app.environment(), timeoutMs);
    }
    // Whether the receiver was sent `command` with the query item name=value.
    bool received(const char *command, const char *name, const char *value) const
    {
        for (const RecordedRequest &request : receiver.requests()) {
            // Command and query item have to match in the same request; a match spread over two
            // requests does not count.
            if (request.command() == QLatin1String(command) && request.queryValue(QString::fromLatin1(name)) == QLatin1String(value))
                return true;
        }
        return false;
    }

    // Declared first and so destroyed last: the fake receiver outlives the app that talks to it.
    FakeReceiver receiver{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A")};
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
};

using DBusReadOnly = LiveApp;

TEST_F(DBusReadOnly, RefusalsCarryTheReadOnlySentence)
{
    ASSERT_TRUE(start({QStringLiteral("--read-only")})) << app.log().toStdString();

    const ProcessResult inputs = ctl({QStringLiteral("list"), QStringLiteral("inputs")});
    ASSERT_EQ(inputs.exitCode, 0) << inputs.err.toStdString();
    // The first name listed is used for the input command below. Being a known input, it cannot
    // fail as an unknown name, so the refusal has to come from read-only mode.
    const QStringList names = QString::fromUtf8(inputs.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());

    const QString sentence = QStringLiteral(
        "Tonewick is running read-only (--read-only), so it blocked %1 before it reached the receiver. "
        "Nothing was changed.\n");
    // The blocked command names the zone it was meant for: Room gives zone2, and no zone gives
    // main.
    const struct {
        QStringList arguments;
        const char *blocked;
    } cases[] = {
        {{"power", "on", "--zone", "Room"}, "zone2/setPower"},
        {{"volume", "-45"}, "main/setActualVolume"},
        {{"mute"}, "main/setMute"},
        {{"input", names.front()}, "main/setInput"},
        {{"sound-mode", "straight"}, "main/setSoundProgram"},
    };
    for (const auto &c : cases) {
        const ProcessResult result = ctl(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.blocked;
        EXPECT_EQ(QString::fromUtf8(result.err), sentence.arg(QLatin1String(c.blocked)));
        EXPECT_TRUE(result.out.isEmpty()) << c.blocked;
    }
    // Calls the bus directly to check the error's name, which tonewickctl's output does not show.
    const ProcessResult mute = runProcess(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=com.plomet.Tonewick"),
         QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("com.plomet.Tonewick.Automation1.Mute"),
         QStringLiteral("boolean:false"), QStringLiteral("string:main")},
        app.environment());
    EXPECT_NE(mute.exitCode, 0);
    EXPECT_TRUE(mute.err.contains("com.plomet.Tonewick.Automation1.Error.ReadOnly: Tonewick is running read-only"))
        << mute.err.toStdString();

    for (const RecordedRequest &request : receiver.requests()) {
        // A command reads zone/name, and section from index 1 keeps the name: "main/setMute" gives
        // "setMute". This tells set commands from reads in whichever zone.
        EXPECT_FALSE(request.command().section(QLatin1Char('/'), 1).startsWith(QLatin1String("set")))
            << "the receiver got " << request.command().toStdString();
    }
}

// A Secret Service that never answers holds nothing up: an intent is answered at once with its
// real outcome while the API waits for its token ("API starting…"), and the Spotify sign-in is
// read without blocking.
using SlowKeychain = LiveApp;

TEST_F(SlowKeychain, IntentsAnswerWhileTheApiWaitsForItsToken)
{
    // The silent service has to own its name before the app starts and asks for its token;
    // otherwise the app could find no service at all, which is a different case.
    ASSERT_TRUE(bus.startSilentSecretService());
    ASSERT_TRUE(start({}, {{QStringLiteral("apiEnabled"), QStringLiteral("true")},
                           {QStringLiteral("apiPort"), QString::number(freeLoopbackPort())}}))
        << app.log().toStdString();

    // Well inside tonewickctl's own time-out, and with the action really done.
    const ProcessResult unmuted = ctl({QStringLiteral("unmute")}, 10000);
    EXPECT_EQ(unmuted.exitCode, 0) << unmuted.err.toStdString() << app.log().toStdString();
    EXPECT_EQ(unmuted.out, "Unmuted.\n");
    // The printed answer alone would not prove the action; the fake's record shows that the unmute
    // reached the receiver.
    EXPECT_TRUE(received("main/setMute", "enable", "false"));

    // The app runs in its own process and its log arrives with a delay, so the line is polled for.
    EXPECT_TRUE(waitUntil([&] { return app.log().contains("API state: API starting\u2026"); }));
    EXPECT_FALSE(app.log().contains("API state: API running")) << app.log().toStdString();
}

// A Secret Service that answers only after the API gave up waiting for it (a keyring unlocked
// late): the API starts by itself once it answers, with the token the keyring now holds.
TEST_F(SlowKeychain, TheApiStartsOnceTheSecretServiceAnswersLate)
{
    ASSERT_TRUE(bus.startSilentSecretService());
    // The port is kept for the request at the end. startWithAPI does not fit here because it waits
    // for a running API, and this one must first fail.
    const quint16 port = freeLoopbackPort();
    ASSERT_TRUE(start({}, {{QStringLiteral("apiEnabled"), QStringLiteral("true")},
                           {QStringLiteral("apiPort"), QString::number(port)}}))
        << app.log().toStdString();
    // The keychain's own bound (30 s) passes first.
    ASSERT_TRUE(waitUntil(
        [&] { return app.log().contains("API state: API error: Keychain error -2: The Secret Service did not answer in time."); },
        std::chrono::seconds(45)))
        << app.log().toStdString();

    // A bus name has one owner at a time, so the silent service has to go before the real one can
    // take org.freedesktop.secrets.
    bus.stopSecretService();
    ASSERT_TRUE(bus.startSecretService());
    // The app is not restarted in between, so reaching this state shows that it tried the Secret
    // Service again by itself.
    ASSERT_TRUE(waitUntil([&] { return app.log().contains("API state: API running at"); }, std::chrono::seconds(30)))
        << app.log().toStdString();
    QByteArray complaint;
    const QString token = storedAPIToken(app.environment(), &complaint);
    ASSERT_FALSE(token.isEmpty()) << complaint.toStdString();
    // The token comes from the keyring and not from the app, so status 200 proves that the API
    // accepts the very token that was stored.
    const HttpReply status =
        curlRequest(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/api/v1/status").arg(port), token);
    EXPECT_EQ(status.status, 200) << status.body.toStdString();
}

// On a computer where no receiver was ever set up, an intent says so and where to set one up,
// through tonewickctl and on the bus alike.
TEST(DBusNoReceiver, IntentsSayNoReceiverIsSetUpYet)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app; // fresh folders: no settings at all
    PrivateSessionBus bus(app.home() + QStringLiteral("/bus"));
    ASSERT_TRUE(bus.start());
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // A test run: the store searches no network for a receiver on its own.
    app.setEnvironment(QStringLiteral("XCTestBundlePath"), QString());
    ASSERT_TRUE(app.start({}) && app.waitForBusName()) << app.log().toStdString();

    // Reads are refused as well as changes: "list inputs" below has to give this same sentence and
    // exit code 1.
    const QString sentence =
        QStringLiteral("No receiver is set up yet. Open Tonewick and choose your receiver in Settings \u2192 Receiver.");
    const QStringList cases[] = {
        {QStringLiteral("power"), QStringLiteral("on")},
        {QStringLiteral("mute")},
        {QStringLiteral("list"), QStringLiteral("inputs")},
    };
    for (const QStringList &arguments : cases) {
        const ProcessResult result =
            runProcess(builtProgram(QStringLiteral("tonewickctl")), arguments, app.environment());
        EXPECT_EQ(result.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QString::fromUtf8(result.err), sentence + QLatin1Char('\n'))
            << arguments.join(QLatin1Char(' ')).toStdString();
    }
    const ProcessResult power = runProcess(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=com.plomet.Tonewick"),
         QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("com.plomet.Tonewick.Automation1.SetPower"),
         QStringLiteral("string:on"), QStringLiteral("string:main")},
        app.environment());
    EXPECT_NE(power.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(power.err).contains(sentence)) << power.err.toStdString();
}

// With no Tonewick on the bus, tonewickctl starts it through bus activation and waits for it.
TEST(DBusActivation, TonewickctlStartsTheApp)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app; // only its folders and environment: the bus starts the process
    PrivateSessionBus bus(app.home() + QStringLiteral("/bus"));
    // Programs the bus activates inherit the environment given here. Without it the activated app
    // would use the real user's folders instead of the temporary ones.
    ASSERT_TRUE(bus.start(app.environment()));
    QFile service(bus.serviceDirectory() + QStringLiteral("/com.plomet.Tonewick.service"));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write(QStringLiteral("[D-BUS Service]\nName=com.plomet.Tonewick\nExec=%1 --mock\n")
                      .arg(builtProgram(QStringLiteral("tonewick")))
                      .toUtf8());
    // Closing writes the buffered text to disk; the bus could otherwise read an empty or partial
    // service file when it looks for the program to start.
    service.close();
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    // The call includes the app's whole start, so it gets 40 seconds.
    const ProcessResult result =
        runProcess(builtProgram(QStringLiteral("tonewickctl")), {QStringLiteral("mute")}, app.environment(), 40000);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Muted.\n");

    // Stop the activated app by its process id.
    const ProcessResult owner = runProcess(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
         QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
         QStringLiteral("string:com.plomet.Tonewick")},
        app.environment());
    const QRegularExpressionMatch pid = QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(QString::fromUtf8(owner.out));
    // Must stop the test when no process id was found: the capture would then convert to 0, and
    // kill with 0 signals the caller's whole process group, the test itself included.
    ASSERT_TRUE(pid.hasMatch()) << owner.out.toStdString() << owner.err.toStdString();
    ::kill(pid_t(pid.captured(1).toInt()), SIGTERM);
}

// tonewickctl on its own: where the bus cannot start Tonewick (nothing installed), it says what
// to do instead; it answers --version, and a usage error gives its hint once.
TEST(TonewickctlAlone, SaysWhatToDoAndAnswersItsOwnOptions)
{
    if (!haveTools())
        GTEST_SKIP() << "build tonewick and tonewickctl first";
    AppUnderTest app; // only its folders and environment: no Tonewick runs, none is installed
    PrivateSessionBus bus(app.home() + QStringLiteral("/bus"));
    ASSERT_TRUE(bus.start(app.environment()));
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const auto ctl = [&](const QStringList &arguments) {
        return runProcess(builtProgram(QStringLiteral("tonewickctl")), arguments, app.environment());
    };

    // No service file was written for this bus, so activation has nothing to start. The exit code
    // is 1 as for a refused intent; 2 is kept for usage errors.
    const ProcessResult notRunning = ctl({QStringLiteral("mute")});
    EXPECT_EQ(notRunning.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(notRunning.err),
              QStringLiteral("tonewickctl: Tonewick is not running. Start Tonewick first, or install it (make "
                             "install) so that tonewickctl can start it.\n"));
    EXPECT_TRUE(notRunning.out.isEmpty());

    const ProcessResult version = ctl({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // Wants at least two numeric parts and then a line end: 1.2 and 1.2.3 pass, a bare 1 does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tonewickctl \\d+\\.\\d+(\\.\\d+)*\n$"))
                    .match(QString::fromUtf8(version.out))
                    .hasMatch())
        << version.out.toStdString();
    EXPECT_TRUE(version.err.isEmpty());

    const struct {
        QStringList arguments;
        const char *err;
    } usageErrors[] = {
        {{QStringLiteral("dance")}, "tonewickctl: Unknown command \"dance\".\nTry tonewickctl --help.\n"},
        {{}, "tonewickctl: Name a command.\nTry tonewickctl --help.\n"},
    };
    for (const auto &c : usageErrors) {
        const ProcessResult result = ctl(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.err;
        // Comparing the whole of stderr also catches a hint printed twice, which a search for the
        // text would let through.
        EXPECT_EQ(QString::fromUtf8(result.err), QString::fromUtf8(c.err));
    }
}

} // namespace
} // namespace tw::test
