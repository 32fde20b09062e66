/*
 * Turns logind's single PrepareForSleep signal into two: its argument is true just before the
 * machine sleeps and false once it has woken.
 */
#include "platform/SystemSleepEvents.h"

#include "platform/Logind.h"

namespace tw {

SystemSleepEvents::SystemSleepEvents(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    // connect() is not const, hence the copy; it refers to the same bus connection.
    QDBusConnection connection = bus;
    listening_ = connection.isConnected()
        && connection.connect(QLatin1String(logind::kService), QLatin1String(logind::kPath),
                              QLatin1String(logind::kManager), QStringLiteral("PrepareForSleep"), this,
                              SLOT(onPrepareForSleep(bool)));
}

void SystemSleepEvents::onPrepareForSleep(bool start)
{
    if (start)
        Q_EMIT aboutToSleep();
    else
        Q_EMIT woke();
}

} // namespace tw
