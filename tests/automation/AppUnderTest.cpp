/*
 * Runs the tonewick binary and the services around it as child processes, cut off from the user's
 * own session. PrivateSessionBus starts a D-Bus daemon and then, on request, a Secret Service on
 * it; start() has to come first, because the address it reads from the daemon is what the service
 * connects to. AppUnderTest prepares folders and an environment, writes the settings, launches the
 * app and learns from its log where the API listens. A test joins the two by putting the bus
 * address into the app's environment before the launch. Readiness is found by polling with a time
 * limit, so a service that never comes up gives a failed result and not a hang.
 */
#include "tests/automation/AppUnderTest.h"

#include "tests/support/Await.h"
#include "tests/support/SecretTool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>

namespace tw::test {

// An empty result means that the program has not been built, which lets a test skip instead of
// fail.
QString builtProgram(const QString &name)
{
    const QString path = QStringLiteral(TONEWICK_BIN_DIR "/") + name;
    return QFile::exists(path) ? path : QString();
}

// Port 0 asks the system to pick a free port. The server closes on return, so another process can
// take the port before the app does; startWithAPI() tries again in that case.
quint16 freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// ---- PrivateSessionBus ----

PrivateSessionBus::PrivateSessionBus(const QString &home) : home_(home)
{
    serviceDir_ = home_ + QStringLiteral("/bus-services");
    QDir().mkpath(serviceDir_);
    QDir().mkpath(home_ + QStringLiteral("/run"));
    // A runtime folder is expected to be open to its owner only.
    QFile::setPermissions(home_ + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The Secret Service is a client of the bus, so it ends before the daemon does.
PrivateSessionBus::~PrivateSessionBus()
{
    end(keyring_);
    end(daemon_);
}

// Asks politely first and kills after three seconds. The last wait collects the ended process,
// since QProcess complains when it is destroyed while still running. A process that was never
// started returns at once.
void PrivateSessionBus::end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

// The bus itself goes on running, so address_ stays valid.
void PrivateSessionBus::stopSecretService()
{
    end(keyring_);
}

bool PrivateSessionBus::start(QProcessEnvironment environment)
{
    const QString config = home_ + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The only service folder is serviceDir_, so the bus can't start the desktop's installed
    // services by itself. With unix:dir= the daemon makes up the socket's name inside the run
    // folder, which is why its address must be read back from it.
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><keep_umask/>"
                   "<listen>unix:dir=%1</listen><servicedir>%2</servicedir>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(home_ + QStringLiteral("/run"), serviceDir_)
                   .toUtf8());
    file.close();
    // An empty environment stands for the default: the system's, with HOME and the runtime folder
    // moved into home_.
    if (environment.isEmpty()) {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_ + QStringLiteral("/run"));
    }
    daemon_.setProcessEnvironment(environment);
    // --nofork keeps the daemon a direct child that end() can stop, and --print-address=1 writes
    // the address to standard output.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000))
        return false;
    // An exit counts as an answer too, so a daemon that rejects its configuration fails at once.
    // The line read below is then empty and start() returns false.
    if (!waitUntil([&] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; }))
        return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
}

bool PrivateSessionBus::startSecretService()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_ + QStringLiteral("/run"));
    // Keeps the keyring files under home_, away from the user's real ones.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/keyring-data"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    keyring_.setProcessEnvironment(environment);
    keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted(5000))
        return false;
    // --unlock reads the keyring's password from standard input up to its end, so the channel has
    // to be closed before the daemon goes on. The password itself doesn't matter for a new
    // keyring.
    keyring_.write("x");
    keyring_.closeWriteChannel();
    return waitForSecretService(environment);
}

// Uses the same keyring_ process as startSecretService(), so only one of the two can run at a time
// and stopSecretService() ends either.
bool PrivateSessionBus::startSilentSecretService()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    keyring_.setProcessEnvironment(environment);
    keyring_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/silent-secret-service.py")});
    return keyring_.waitForStarted(5000) && waitForSecretService(environment);
}

bool PrivateSessionBus::waitForSecretService(const QProcessEnvironment &environment)
{
    // Ready once the Secret Service name is on the bus.
    const QString ask = QStringLiteral("dbus-send");
    // The question goes to the bus and not to the service, so it gets an answer even while nobody
    // owns the name.
    const QStringList query{QStringLiteral("--bus=") + address_, QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                            QStringLiteral("string:org.freedesktop.secrets")};
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (runProcess(ask, query, environment).out.contains("boolean true"))
            return true;
        // The condition is never true, so this is simply a pause of 100 ms between two tries.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    return false;
}

// Returns without waiting for the reply, so a test can act while the call is under way; the caller
// owns the process. The timeout program ends a call that gets no answer after 10 seconds. The "--"
// keeps a negative level such as -35.0 from being read as an option.
std::unique_ptr<QProcess> startBusSetVolume(const QProcessEnvironment &environment, double db)
{
    auto caller = std::make_unique<QProcess>();
    caller->setProcessEnvironment(environment);
    caller->start(QStringLiteral("timeout"),
                  {QStringLiteral("10"), QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--session"),
                   QStringLiteral("-d"), QStringLiteral("com.plomet.Tonewick"), QStringLiteral("-o"),
                   QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("-m"),
                   QStringLiteral("com.plomet.Tonewick.Automation1.SetVolume"), QStringLiteral("--"),
                   QString::number(db, 'f', 1), QStringLiteral("main")});
    return caller;
}

QString storedAPIToken(const QProcessEnvironment &environment, QByteArray *error)
{
    const ToolResult lookup =
        lookupSecret(QStringLiteral("com.plomet.Tonewick.api"), QStringLiteral("bearer-token"), environment);
    // Filled in on success as well, so the caller should judge by the returned token and not by
    // this text.
    if (error)
        *error = lookup.complaint.toUtf8();
    return lookup.output.trimmed();
}

// ---- AppUnderTest ----

AppUnderTest::AppUnderTest()
{
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("HOME"), dir_.path());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.path() + QStringLiteral("/data"));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path() + QStringLiteral("/run"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // waitForAPI() finds the address in these info lines and would run into its time limit without
    // them.
    environment_.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.plomet.Tonewick.api.info=true"));
    // No bus unless a test gives one: the app then runs alone and touches no other session.
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    QDir().mkpath(dir_.path() + QStringLiteral("/config/plomet"));
    QDir().mkpath(dir_.path() + QStringLiteral("/data"));
    QDir().mkpath(dir_.path() + QStringLiteral("/run"));
    QFile::setPermissions(dir_.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both output channels end up in log_, because Qt's log messages normally go to standard
    // error.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyRead, [this] { collect(); });
}

AppUnderTest::~AppUnderTest()
{
    stop();
}

// Has to run before start() for the app to see the values at launch. Keys already in the file and
// not named in values stay as they are.
void AppUnderTest::writeSettings(const QString &domain, const QMap<QString, QString> &values)
{
    QSettings settings(dir_.path() + QStringLiteral("/config/plomet/") + domain + QStringLiteral(".conf"),
                       QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    // Makes sure the file is on disk before the app is launched.
    settings.sync();
}

bool AppUnderTest::start(const QStringList &arguments)
{
    const QString program = builtProgram(QStringLiteral("tonewick"));
    if (program.isEmpty())
        return false;
    // An "API running" line left from an earlier run would make waitForAPI() return an old
    // address.
    log_.clear();
    process_.setProcessEnvironment(environment_);
    process_.start(program, arguments);
    return process_.waitForStarted(5000);
}

// Returns the API's address, or an empty string on failure. Only a port that could not be listened
// on leads to another attempt, up to four in all; any other failure returns at once with the log
// kept for the test to print.
QString AppUnderTest::startWithAPI(const QStringList &arguments, QMap<QString, QString> settings)
{
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        apiPort_ = freeLoopbackPort();
        settings.insert(QStringLiteral("apiEnabled"), QStringLiteral("true"));
        settings.insert(QStringLiteral("apiPort"), QString::number(apiPort_));
        writeSettings(QStringLiteral("Tonewick"), settings);
        if (!start(arguments))
            return {};
        const QString url = waitForAPI();
        if (!url.isEmpty() || !log_.contains("Couldn't listen"))
            return url;
        stop(); // the port was taken in the meantime
    }
    return {};
}

void AppUnderTest::collect()
{
    log_ += process_.readAll();
}

QString AppUnderTest::waitForAPI(int timeoutMs)
{
    static const QRegularExpression running(QStringLiteral("API state: API running at (\\S+)"));
    static const QRegularExpression failed(QStringLiteral("API state: API (error: .*|off)"));
    QString url;
    waitUntil(
        [&] {
            const QString text = QString::fromUtf8(log_);
            if (const auto match = running.match(text); match.hasMatch())
                url = match.captured(1);
            // Gives up early when the app reports an error, says that the API is off or has ended,
            // instead of using up the whole time limit.
            return !url.isEmpty() || failed.match(text).hasMatch() || process_.state() == QProcess::NotRunning;
        },
        std::chrono::milliseconds(timeoutMs));
    return url;
}

// Asks on the bus named in environment_, so a test must have set a real address there. With the
// constructor's default the question fails each time and the result is false after the time limit.
bool AppUnderTest::waitForBusName(int timeoutMs)
{
    const QStringList query{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                            QStringLiteral("string:com.plomet.Tonewick")};
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (runProcess(QStringLiteral("dbus-send"), query, environment_).out.contains("boolean true"))
            return true;
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    return false;
}

// Gives the app's exit code, 0 if it isn't running, or -1 if it crashed or had to be killed after
// five seconds.
int AppUnderTest::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return 0;
    process_.terminate();
    const bool ended = waitUntil([&] { return process_.state() == QProcess::NotRunning; }, std::chrono::seconds(5));
    if (!ended)
        process_.kill();
    process_.waitForFinished(2000);
    // Picks up what the app wrote while shutting down, so that log_ is complete.
    collect();
    return ended && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

} // namespace tw::test
