/*
 * Settles which process of a session takes the launches, by trying to own a well-known name on the
 * session bus, and carries a later launch's arguments to the owner. claim() comes first and fixes
 * the role. A primary then receives bus calls in HandOver(), which checks the limits, asks the
 * optional check and emits argumentsReceived; a secondary calls handOver(), which sends that bus
 * call and turns its reply or error into an outcome. Both ends apply the same limits, and the
 * D-Bus error names tell a refusal from a decline.
 */
#include "platform/SingleInstance.h"

#include "platform/InstanceLogging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>

#include <QCoroDBus>

namespace tw {
namespace {
QString serviceName() { return QString::fromLatin1(kInstanceServiceName); }
QString objectPath() { return QString::fromLatin1(kInstanceObjectPath); }
QString interfaceName() { return QString::fromLatin1(kInstanceInterface); }
} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus_(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    // The name goes before the object, so that no launch finds the name taken with nothing
    // published behind it. The connection is tested first because interface() is null on a
    // disconnected bus.
    if (role_ == Role::primary && bus_.isConnected())
        bus_.interface()->unregisterService(serviceName());
    if (objectRegistered_)
        bus_.unregisterObject(objectPath());
    objectRegistered_ = false;
}

SingleInstance::Role SingleInstance::claim()
{
    // The first answer stands: a lone instance stays lone even if a bus turns up later.
    if (role_ != Role::undecided)
        return role_;
    if (!bus_.isConnected() || !bus_.interface()) {
        qCWarning(lcInstance, "No session bus (%s): running as a lone instance.",
                  qUtf8Printable(bus_.lastError().message()));
        return role_ = Role::lone;
    }
    // The object first, so that a launch racing us finds it as soon as the name is ours.
    objectRegistered_ = bus_.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    if (!objectRegistered_) {
        qCWarning(lcInstance, "Could not publish %s on the session bus: running as a lone instance.",
                  kInstanceObjectPath);
        return role_ = Role::lone;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcInstance, "The session bus refused the name %s (%s): running as a lone instance.",
                  kInstanceServiceName, qUtf8Printable(reply.error().message()));
        bus_.unregisterObject(objectPath());
        objectRegistered_ = false;
        return role_ = Role::lone;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        qCInfo(lcInstance, "This process is the Tonewick instance of this session.");
        return role_ = Role::primary;
    }
    // Another process has the name, and calls addressed to that name reach its object, so ours has
    // no use.
    bus_.unregisterObject(objectPath());
    objectRegistered_ = false;
    return role_ = Role::secondary;
}

QCoro::Task<SingleInstance::HandOverOutcome> SingleInstance::handOver(QStringList arguments)
{
    // Checked here too, so that an oversized launch is refused without a bus call.
    if (!acceptableArguments(arguments)) {
        qCWarning(lcInstance, "Not handing over %lld arguments: too many or too long.",
                  static_cast<long long>(arguments.size()));
        co_return HandOverOutcome{HandOverResult::refused, {}};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(),
                                                       QStringLiteral("HandOver"));
    call << arguments;
    const QDBusPendingCall pending = bus_.asyncCall(call, kHandOverTimeoutMs);
    // The wait ends with the reply or after kHandOverTimeoutMs (5 s); a timeout arrives as an
    // error message too and ends below as unanswered.
    const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String(kInstanceNotTakenError))
            co_return HandOverOutcome{HandOverResult::declined, reply.errorMessage()};
        qCWarning(lcInstance, "The running Tonewick did not take the launch: %s",
                  qUtf8Printable(reply.errorMessage()));
        co_return HandOverOutcome{reply.errorName() == QLatin1String(kInstanceBadArgumentsError)
                                      ? HandOverResult::refused
                                      : HandOverResult::unanswered,
                                  {}};
    }
    co_return HandOverOutcome{HandOverResult::taken, {}};
}

bool SingleInstance::acceptableArguments(const QStringList &arguments)
{
    // Both limits are inclusive: 32 arguments pass and 33 do not. Length counts UTF-16 units, so a
    // character outside the basic plane counts as two.
    if (arguments.size() > kMaxHandOverArguments)
        return false;
    for (const QString &argument : arguments) {
        if (argument.size() > kMaxHandOverArgumentLength)
            return false;
    }
    return true;
}

void SingleInstance::HandOver(const QStringList &arguments)
{
    // The slot can also be called directly, in which case there is no bus message to answer; hence
    // the calledFromDBus() tests.
    if (!acceptableArguments(arguments)) {
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(kInstanceBadArgumentsError),
                           QStringLiteral("A launch hands over at most %1 arguments of at most %2 characters each.")
                               .arg(kMaxHandOverArguments)
                               .arg(kMaxHandOverArgumentLength));
        return;
    }
    if (const QString declined = check_ ? check_(arguments) : QString(); !declined.isEmpty()) {
        qCInfo(lcInstance, "Declined a later launch: %s", qUtf8Printable(declined));
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(kInstanceNotTakenError), declined);
        return;
    }
    qCInfo(lcInstance, "A later launch handed over %lld arguments.", static_cast<long long>(arguments.size()));
    // Directly connected slots run before this method returns, and the empty reply that means
    // taken goes out only after that, so slow slots use up the caller's timeout.
    Q_EMIT argumentsReceived(arguments);
}

} // namespace tw
