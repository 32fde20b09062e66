/*
 * Asks logind for a delay lock on system sleep and keeps the descriptor it answers with, which is
 * the lock itself. The constructor only sends the call; the answer arrives through the event loop
 * and ends in either held() or unavailable().
 */
#include "platform/SleepInhibitor.h"

#include "platform/Logind.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace tw {

SleepInhibitor::SleepInhibitor(const QDBusConnection &bus, const QString &who, const QString &why, QObject *parent)
    : QObject(parent)
{
    if (!bus.isConnected()) {
        // Reported from the event loop, so that the owner has connected to the signal.
        const QString reason = bus.lastError().message().isEmpty() ? QStringLiteral("no system bus")
                                                                   : bus.lastError().message();
        QTimer::singleShot(0, this, [this, reason] { Q_EMIT unavailable(reason); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(logind::kService), QLatin1String(logind::kPath),
                                                       QLatin1String(logind::kManager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who << why << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // The watcher is the sender of the signal being handled, so it may not be deleted on the
        // spot.
        watcher->deleteLater();
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError() || !reply.value().isValid()) {
            Q_EMIT unavailable(reply.isError() ? reply.error().message() : QStringLiteral("no descriptor"));
            return;
        }
        // Stored before held() is emitted, so that isHeld() is already true in its slots. logind
        // drops the lock once the descriptor is closed.
        fd_ = reply.value();
        Q_EMIT held();
    });
}

} // namespace tw
