// Tonewick's entry point: one instance per session, then start-up and the windows.
#include "automation/AutomationService.h"
#include "platform/Detached.h"
#include "platform/DisplayCheck.h"
#include "platform/HelperProgram.h"
#include "platform/KeychainThread.h"
#include "platform/PrivateSinkRouting.h"
#include "platform/SoundServerCapture.h"
#include "platform/SoundServerQueue.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "receiver/BoundedGet.h"
#include "store/LaunchCommandLine.h"
#include "store/LaunchOptions.h"
#include "store/ReceiverStore.h"
#include "store/TonewickApp.h"
#include "ui/AppShell.h"
#include "ui/Tray/MenuBarExtra.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <QCoroTask>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {
Q_LOGGING_CATEGORY(lcApp, "com.plomet.Tonewick.app", QtWarningMsg)

constexpr int kDrainMs = 50;
constexpr int kDrainBoundMs = 300;
// How long the end waits for the sound server to take back the desktop's sound.
constexpr std::chrono::milliseconds kSoundReleaseBound{3000};
constexpr std::chrono::milliseconds kKeychainWriteGraceMs{2000};

void fatal(const QString &message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

tw::LaunchCommand readCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return tw::readLaunchCommand(arguments);
}

// --help, --version and an option nobody reads are answered here, before any display or bus
// is touched; nullopt lets the launch go on.
std::optional<int> answerCommandLine(const tw::LaunchCommand &command)
{
    switch (command.kind) {
    case tw::LaunchCommand::Kind::run:
        return std::nullopt;
    case tw::LaunchCommand::Kind::help:
        std::fputs(tw::launchUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case tw::LaunchCommand::Kind::version:
        std::fputs((tw::launchVersion() + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
        return 0;
    case tw::LaunchCommand::Kind::refused:
        fatal(QStringLiteral("tonewick: ") + command.error);
        std::fputs(tw::launchUsage().toLocal8Bit().constData(), stderr);
        return tw::kLaunchUsageExitCode;
    }
    return std::nullopt;
}

// A later launch: hand the arguments (a tonewick:// link, a window switch or nothing) to the
// running instance, which shows its window, or says why it does not take them.
int handOver(tw::SingleInstance &instance, const QStringList &arguments)
{
    const tw::SingleInstance::HandOverOutcome outcome = QCoro::waitFor(instance.handOver(arguments));
    switch (outcome.result) {
    case tw::SingleInstance::HandOverResult::taken:
        return 0;
    case tw::SingleInstance::HandOverResult::refused:
        return 1; // the refusal has said why
    case tw::SingleInstance::HandOverResult::declined:
        fatal(outcome.sentence);
        return 1;
    case tw::SingleInstance::HandOverResult::unanswered:
        break;
    }
    fatal(QStringLiteral("Tonewick is already running but did not answer."));
    return 1;
}

// The refusal of a later launch's links: by the running application, or all of them while it
// is not there (still starting, or stopping).
QString linksNotTaken(const tw::TonewickApp *running, const QStringList &handedOver)
{
    if (running)
        return running->linksNotTaken(handedOver);
    for (const QString &argument : handedOver) {
        if (tw::isLaunchLink(argument))
            return QStringLiteral("Tonewick is starting or stopping and cannot take a link now; try again.");
    }
    return {};
}

// How long each part of stopping takes, from the quit request on (logged at info level of
// "com.plomet.Tonewick.app"; bench/quit.sh reads it).
class StopClock {
public:
    void requested()
    {
        if (since_.isValid())
            return;
        since_.start();
        qCInfo(lcApp, "stop: quit requested at %lld ms since the epoch", QDateTime::currentMSecsSinceEpoch());
    }
    void mark(const char *part)
    {
        if (!since_.isValid())
            since_.start();
        const qint64 now = since_.elapsed();
        qCInfo(lcApp, "stop: %s took %lld ms (%lld ms since the request)", part, now - last_, now);
        last_ = now;
    }

private:
    QElapsedTimer since_;
    qint64 last_ = 0;
};

// Runs the event loop a little longer, so that cancelled tasks reach their end: at least
// kDrainMs, and while background tasks are still unwinding up to kDrainBoundMs, so that none
// is left suspended when the process ends.
void drainEvents()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kDrainMs || (tw::unfinishedDetachedTasks() > 0 && timer.elapsed() < kDrainBoundMs)) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainMs);
    }
    if (const int left = tw::unfinishedDetachedTasks(); left > 0)
        qCInfo(lcApp, "stop: %d background tasks were still running at the end", left);
}

// A run that crashed while it sent the desktop's sound may have left the speakers silent:
// undo its routing, off the main thread (the sound server may be slow to answer).
void recoverSoundRouting()
{
    tw::SoundServerQueue::instance().post([] {
        const QList<int> statuses = tw::recoverPrivateSinkRouting();
        if (statuses.isEmpty())
            return;
        tw::ReceiverStore::logMacAudio(QStringLiteral("undid the sound routing of an earlier run: ")
                                       + tw::statusListText(statuses));
    });
}
} // namespace

int main(int argc, char **argv)
{
    const tw::LaunchCommand command = readCommandLine(argc, argv);
    if (const std::optional<int> answered = answerCommandLine(command))
        return *answered;
    if (const std::optional<QString> problem =
            tw::displayProblem({command.platform, command.display}, QProcessEnvironment::systemEnvironment())) {
        fatal(*problem);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonewick"));
    QApplication::setOrganizationName(QStringLiteral("plomet"));
    QApplication::setDesktopFileName(QStringLiteral("com.plomet.Tonewick"));
    // What the launch asks of Tonewick: its switches and links, as the command line's parser
    // read them (Qt has taken its own options).
    const QStringList &arguments = command.arguments;

    // The automation object goes up before the name is claimed, so a call that started this
    // process finds it (it answers "not ready" until start-up is done).
    QDBusConnection bus = QDBusConnection::sessionBus();
    tw::AutomationService automation(bus);
    if (bus.isConnected())
        automation.publish();
    // Before the instance, whose hand-over check asks it about links.
    std::unique_ptr<tw::TonewickApp> tonewick;
    tw::SingleInstance instance(bus);
    // A later launch that asks for what only a start takes (fixture mode, read-only mode) is
    // declined unless this run has it, a launch without fixture mode into a fixture run too;
    // so is one whose link this run would drop.
    instance.setHandOverCheck([&command, &tonewick](const QStringList &handedOver) {
        QString declined = tw::startOptionsNotTaken(command, handedOver);
        if (declined.isEmpty())
            declined = linksNotTaken(tonewick.get(), handedOver);
        return declined;
    });
    if (instance.claim() == tw::SingleInstance::Role::secondary)
        return handOver(instance, arguments);

    // SIGTERM (a session's end), SIGINT and SIGHUP quit in order, as the Quit command does.
    tw::TerminationSignals termination;
    StopClock stopClock;
    QObject::connect(&termination, &tw::TerminationSignals::received, &app, [&stopClock] { stopClock.requested(); });
    QObject::connect(&termination, &tw::TerminationSignals::received, &app, &QApplication::quit,
                     Qt::QueuedConnection);

    if (!tw::LaunchOptions::current().isTestRun())
        recoverSoundRouting();

    try {
        tonewick = std::make_unique<tw::TonewickApp>(tw::LaunchOptions::current());
    } catch (const tw::StartupFailure &failure) {
        fatal(failure.message());
        return 1;
    }

    // With a tray the process lives on when its windows close; without one, closing the main
    // window quits. The shell asks at each close, as a tray may turn up after start-up.
    QApplication::setQuitOnLastWindowClosed(false);
    auto shell = std::make_unique<tw::AppShell>(*tonewick, &tw::MenuBarExtra::isTrayAvailable);
    QObject::connect(shell.get(), &tw::AppShell::quitRequested, &app, [&stopClock] { stopClock.requested(); });
    QObject::connect(shell.get(), &tw::AppShell::quitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &tw::SingleInstance::argumentsReceived, shell.get(),
                     &tw::AppShell::handleLaunchArguments);
    if (tw::MenuBarExtra::isTrayAvailable())
        qCInfo(lcApp, "Tonewick stays in the tray when its window closes.");
    else
        qCInfo(lcApp, "The desktop offers no tray yet: closing the main window quits Tonewick while none is there.");
    shell->start(arguments);
    const int code = app.exec();
    stopClock.mark("the event loop's end");
    // A desktop tool still running (xdg-mime held up by a FIFO) ends now, with all it started.
    tw::endHelperPrograms();

    // Windows first, then the objects of start-up; the store cancels its background work,
    // which then unwinds on a last few turns of the event loop.
    shell.reset();
    stopClock.mark("closing the windows");
    tonewick.reset();
    stopClock.mark("stopping the services");
    // Receiver requests still on the wire end now rather than at their own bound: the tasks
    // waiting for them unwind on the last turns of the event loop.
    tw::stopPlainRequests();
    drainEvents();
    stopClock.mark("the last turns of the event loop");
    // The desktop's sound goes back to its sinks before the process ends.
    tw::SoundServerCapture::finishAtExit(kSoundReleaseBound);
    stopClock.mark("returning the desktop's sound");
    // A sign-in written to the keychain last is kept if the keychain answers in time.
    tw::keychain::keychainFinish(kKeychainWriteGraceMs);
    stopClock.mark("the keychain's last write");
    return code;
}
