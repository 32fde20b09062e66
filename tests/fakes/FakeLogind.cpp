/*
 * Serves logind's name and path on a bus connection of its own and backs each inhibitor with a
 * pipe. Inhibit hands the write end to the caller and keeps the read end, which isHeld polls later
 * and the destructor closes. Nothing is written to the pipe, so only its closing is seen.
 */
#include "tests/fakes/FakeLogind.h"

#include "platform/Logind.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tw::test {

// The object's address in the connection name keeps two fakes in one process from sharing a
// connection.
FakeLogind::FakeLogind(const QString &address, QObject *parent)
    : QObject(parent), bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-logind-%1").arg(quintptr(this))))
{
    serving_ = bus_.isConnected() && bus_.registerService(QLatin1String(logind::kService))
        && bus_.registerObject(QLatin1String(logind::kPath), this, QDBusConnection::ExportAllSlots);
}

FakeLogind::~FakeLogind()
{
    for (const Inhibitor &inhibitor : inhibitors_)
        ::close(inhibitor.readEnd);
    const QString name = bus_.name();
    bus_.unregisterObject(QLatin1String(logind::kPath));
    bus_.unregisterService(QLatin1String(logind::kService));
    QDBusConnection::disconnectFromBus(name);
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString &what, const QString &who, const QString &why,
                                            const QString &mode)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    inhibitors_.append({what, who, why, mode, ends[0]});
    // Our own write end must be closed after the copy, or the pipe would never reach end of file
    // and isHeld would stay true.
    QDBusUnixFileDescriptor handed(ends[1]); // a copy of the descriptor
    ::close(ends[1]);
    return handed;
}

bool FakeLogind::isHeld(int i) const
{
    pollfd p{inhibitors_.at(i).readEnd, POLLIN, 0};
    // The read end turns readable (end of file) once the write end is closed everywhere.
    return ::poll(&p, 1, 0) == 0;
}

void FakeLogind::prepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(logind::kPath), QLatin1String(logind::kManager),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    bus_.send(signal);
}

} // namespace tw::test
