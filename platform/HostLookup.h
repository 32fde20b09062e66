#pragma once
// Name resolution through the system's resolver. The resolver cannot be interrupted and may
// take its whole time-out over a name (10 s and more when no name server answers), so look-ups
// made beside an event loop run on look-up threads of their own, which nothing ever waits for:
// whoever asked may go, and the program may quit, while one is under way.

#include <QHostAddress>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class QObject;

namespace tw {

// The host unchanged when it is dotted IPv4 text, else the first IPv4 address that the
// system's resolver gives for the name, as dotted text; none when there is none. Blocks while
// the resolver works: call it off the main thread.
std::optional<QString> lookUpIPv4(const QString &host);

// Every address the resolver gives for the name (IPv4 and IPv6), in its order; the address
// itself for address text; empty when there is none. Blocks like lookUpIPv4.
QList<QHostAddress> lookUpAddresses(const QString &host);

using HostAnswer = std::function<void(QList<QHostAddress> addresses)>;

// Looks the name up (as lookUpAddresses) on a look-up thread and hands the addresses to
// `answer` on context's thread, from its event loop, never from inside this call. Nothing is
// handed over once context is gone or once the application object has gone. `answer` must not
// delete context itself (deleteLater is fine).
void lookUpAddressesLater(const QString &host, QObject *context, HostAnswer answer);

// lookUpIPv4 on a look-up thread, for a coroutine on a thread with an event loop.
QCoro::Task<std::optional<QString>> lookUpIPv4Later(QString host);

} // namespace tw
