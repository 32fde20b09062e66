// tonewickctl: runs one of Tonewick's intents through the running app's session-bus
// interface (starting the app through bus activation when needed), without a GUI of its own.
#include "automation/AutomationBus.h"
#include "automation/CtlArguments.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCallTimeoutMs = 30000;
// After activating the app, calls are retried while it is still starting.
constexpr int kStartUpPatienceMs = 20000;
constexpr int kRetryDelayMs = 250;

enum ExitCode { kDone = 0, kRefused = 1, kUsage = 2 };

void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

bool stillStarting(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return name == tw::AutomationBus::notReadyError()
        || name == QDBusError::errorString(QDBusError::UnknownObject)
        || name == QDBusError::errorString(QDBusError::UnknownInterface)
        || name == QDBusError::errorString(QDBusError::UnknownMethod)
        || name == QDBusError::errorString(QDBusError::ServiceUnknown);
}

QString withoutFullStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// True when the app owns its name now; starts it through bus activation when it does not.
bool ensureRunning(QDBusConnection &bus, bool *activated)
{
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(tw::AutomationBus::serviceName()).value())
        return true;
    const QDBusReply<void> started = daemon->startService(tw::AutomationBus::serviceName());
    if (!started.isValid()) {
        // The bus starts Tonewick only when its service file is installed.
        if (started.error().type() == QDBusError::ServiceUnknown)
            printLine(stderr, QStringLiteral("tonewickctl: Tonewick is not running. Start Tonewick first, or "
                                             "install it (make install) so that tonewickctl can start it."));
        else
            printLine(stderr, QStringLiteral("tonewickctl: Tonewick is not running and could not be started (%1). "
                                             "Start Tonewick first.")
                                  .arg(withoutFullStop(started.error().message())));
        return false;
    }
    *activated = true;
    return true;
}

constexpr auto kConnectionName = "tonewickctl";

int call(QDBusConnection &bus, const tw::CtlRequest &request);

// One private connection, closed before the program ends, so that no bus traffic is still
// being handled while Qt tears down.
int run(const tw::CtlRequest &request)
{
    int code = kRefused;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnectionName));
        code = call(bus, request);
    }
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
    return code;
}

int call(QDBusConnection &bus, const tw::CtlRequest &request)
{
    if (!bus.isConnected()) {
        printLine(stderr, QStringLiteral("tonewickctl: no session bus to reach Tonewick on."));
        return kRefused;
    }
    bool activated = false;
    if (!ensureRunning(bus, &activated))
        return kRefused;

    QDBusMessage call = QDBusMessage::createMethodCall(tw::AutomationBus::serviceName(),
                                                       tw::AutomationBus::objectPath(),
                                                       tw::AutomationBus::interfaceName(), request.method);
    call.setArguments(request.arguments);
    QElapsedTimer patience;
    patience.start();
    QDBusMessage reply;
    for (;;) {
        reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ErrorMessage || !activated || !stillStarting(reply)
            || patience.elapsed() > kStartUpPatienceMs)
            break;
        QThread::msleep(kRetryDelayMs);
    }

    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName().startsWith(tw::AutomationBus::errorPrefix()))
            printLine(stderr, reply.errorMessage()); // the refusal's own sentence
        else
            printLine(stderr, QStringLiteral("tonewickctl: %1").arg(reply.errorMessage()));
        return kRefused;
    }
    const QVariant value = reply.arguments().value(0);
    if (request.kind == tw::CtlRequest::Kind::list) {
        const QStringList names = value.toStringList();
        // An empty list is said on stderr, so that a script reading the names reads none.
        if (names.isEmpty())
            printLine(stderr, request.emptyListText);
        for (const QString &name : names)
            printLine(stdout, name);
    } else {
        printLine(stdout, value.toString());
    }
    return kDone;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tonewickctl"));
    const tw::CtlParseResult parsed = tw::parseCtlArguments(QCoreApplication::arguments().mid(1));
    if (!parsed.ok) {
        printLine(stderr, QStringLiteral("tonewickctl: %1").arg(parsed.error));
        printLine(stderr, QStringLiteral("Try tonewickctl --help."));
        return kUsage;
    }
    if (parsed.request.kind == tw::CtlRequest::Kind::help) {
        std::fputs(tw::ctlHelpText().toUtf8().constData(), stdout);
        return kDone;
    }
    if (parsed.request.kind == tw::CtlRequest::Kind::version) {
        printLine(stdout, tw::ctlVersionText());
        return kDone;
    }
    const int code = run(parsed.request);
    // Qt 6.4's bus thread may still dispatch the bus's farewell signal while the process's
    // static objects are destroyed, and then warns (or aborts under QT_FATAL_WARNINGS). All
    // output is written by now: leave without running the exit handlers.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
