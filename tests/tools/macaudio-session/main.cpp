// macaudio-session: a test tool that sends this computer's audio to the configured receiver
// the way the application does, without its windows, and reports the session as JSON lines.
//
//   macaudio-session [--zone main|zone2] [--seconds S] [--mock] [--mock-airplay SCENARIO]
//
// It builds the receiver store over the application's settings (live back end, system sleep
// events observed), waits up to 15 s for the connection, selects the zone and starts sending.
// Each change of the forwarder's observable fields is one line on stdout. Lines on stdin:
// "stop" (the stop button), "start" (try again), "pick ID" (the input pickers), "quit".
// SIGTERM quits, as does the end of --seconds; the last line holds the counters and the last
// volume settle. Log lines go to stderr.

#include "tests/tools/macaudio-session/SessionJson.h"

#include "macaudio/MacAudioForwarder.h"
#include "platform/Detached.h"
#include "platform/SoundServerCapture.h"
#include "platform/TerminationSignals.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "store/SettingsDomain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace tw;
using namespace tw::tools;

constexpr int kConnectWaitMs = 15000;
// How long cancelled work may take to unwind at exit.
constexpr int kDrainMs = 200;

void printLine(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The commands read from stdin, one a line.
void runCommand(const QString &line, ReceiverStore &store)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1).trimmed();
    if (command == QLatin1String("stop")) {
        store.macAudio().stop(QStringLiteral("Stopped. The receiver is still on AirPlay."), false);
    } else if (command == QLatin1String("start")) {
        store.startMacAudio();
    } else if (command == QLatin1String("pick") && !argument.isEmpty()) {
        if (argument == QLatin1String(kAirPlayInputID)) {
            store.startMacAudio();
        } else {
            store.stopMacAudio(argument);
            store.setInput(argument);
        }
    } else if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else if (!command.isEmpty()) {
        std::fprintf(stderr, "macaudio-session: unknown command \"%s\"\n", qPrintable(line));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("zone"), QStringLiteral("main or zone2"), QStringLiteral("zone"),
                      QStringLiteral("main")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("quit after S seconds"), QStringLiteral("S")});
    parser.addOption({QStringLiteral("mock"), QStringLiteral("the fixture receiver and back end")});
    parser.addOption({QStringLiteral("mock-airplay"), QStringLiteral("the fixture back end's scenario"),
                      QStringLiteral("SCENARIO")});
    parser.addHelpOption();
    parser.process(app);

    const QString zoneName = parser.value(QStringLiteral("zone"));
    if (zoneName != QLatin1String("main") && zoneName != QLatin1String("zone2")) {
        std::fprintf(stderr, "macaudio-session: --zone takes main or zone2\n");
        return 2;
    }
    const Zone zone = zoneName == QLatin1String("main") ? Zone::main : Zone::zone2;
    LaunchOptions launch = LaunchOptions::current();
    if (parser.isSet(QStringLiteral("mock-airplay")))
        launch.mockAirPlay = parser.value(QStringLiteral("mock-airplay"));

    const QString domain = QString::fromLatin1(launch.mock ? kMockSettingsDomain : kStandardSettingsDomain);
    std::unique_ptr<SettingsFile> defaults = openSettingsDomain(domain);
    if (!defaults) {
        std::fprintf(stderr, "macaudio-session: cannot open the settings at %s\n",
                     qPrintable(settingsDomainPath(domain)));
        return 1;
    }
    AppSettings settings(*defaults);
    auto store = std::make_unique<ReceiverStore>(settings, launch);
    MacAudioForwarder &forwarder = store->macAudio();

    QElapsedTimer clock;
    clock.start();
    QJsonObject last;
    const auto report = [&] {
        QJsonObject line = forwarderLine(forwarder, clock.elapsed() / 1000.0);
        QJsonObject compared = line;
        compared.remove(QStringLiteral("t"));
        if (compared == last)
            return;
        last = compared;
        printLine(line);
    };
    // A new state is reported at once; the other fields once the change that moved them is
    // complete (a stop clears the latency and sets the note before the state goes idle).
    QObject::connect(&forwarder, &MacAudioForwarder::stateChanged, &forwarder, report);
    for (auto signal : {&MacAudioForwarder::noteChanged, &MacAudioForwarder::playbackLatencyChanged,
                        &MacAudioForwarder::noSignalChanged})
        QObject::connect(&forwarder, signal, &forwarder, report, Qt::QueuedConnection);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (parser.isSet(QStringLiteral("seconds")))
        QTimer::singleShot(int(parser.value(QStringLiteral("seconds")).toDouble() * 1000), &app, &QCoreApplication::quit);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false); // stdin closed: the session runs on
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            runCommand(line, *store);
        }
    });

    // Connect as the application does, then start sending for the zone.
    bool started = false;
    const auto startSession = [&] {
        if (started)
            return;
        started = true;
        store->setSelectedZone(zone);
        store->startMacAudio();
    };
    QObject::connect(store.get(), &ReceiverStore::connectionChanged, &app, [&] {
        if (store->connection().isConnected())
            startSession();
    });
    QTimer::singleShot(kConnectWaitMs, &app, startSession);
    spawnDetached(store->start(), QStringLiteral("receiver store start"));

    const int code = app.exec();
    // Quitting has stopped the session (TEARDOWN sent) by now.
    printLine({{"final", true}, {"stats", statsJson(forwarder.stats())}, {"lastSettle", settleJson(forwarder.lastSettle())}});
    // The store cancels its background work, which unwinds on a last few turns of the loop.
    store->cancelTasks();
    store.reset();
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < kDrainMs) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainMs);
    }
    // The desktop's sound goes back to its sinks before the process ends.
    SoundServerCapture::finishAtExit(std::chrono::seconds(3));
    return code;
}
