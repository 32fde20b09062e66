#include "platform/PrivateSinkRouting.h"

#include <QStringList>
#include <QUrl>

#include <pulse/def.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace tw {
namespace {

// The sink's own properties: the previous default sink (percent-encoded, so that no sink name
// can break out of the module's argument text) and the process that made the routing.
constexpr char kPropertyPrefix[] = "tonewick.";
constexpr char kPreviousSinkKey[] = "tonewick.previous_sink";
constexpr char kOwnerKey[] = "tonewick.owner_pid";

QString moduleArguments(const QString &previousDefault)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(previousDefault));
    return QStringLiteral("sink_name=%1 format=s16le rate=44100 channels=2 "
                          "sink_properties='device.description=\"%2\" %3=\"%4\" %5=\"%6\"'")
        .arg(QLatin1String(kPrivateSinkName), QLatin1String(kPrivateSinkDescription),
             QLatin1String(kPreviousSinkKey), encoded, QLatin1String(kOwnerKey))
        .arg(::getpid());
}

bool isOwnedBy(const PulseConnection::Sink &sink, SinkOwner owner)
{
    bool ok = false;
    const qint64 pid = sink.properties.value(QLatin1String(kOwnerKey)).toLongLong(&ok);
    const bool readable = ok && pid > 0;
    if (owner == SinkOwner::thisProcess)
        return readable && pid == ::getpid();
    if (!readable)
        return true; // it cannot belong to a live run of ours
    if (pid == ::getpid())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

const PulseConnection::Sink *findSink(const std::vector<PulseConnection::Sink> &sinks, const QString &name)
{
    for (const PulseConnection::Sink &sink : sinks)
        if (sink.name == name)
            return &sink;
    return nullptr;
}

// The server acknowledges an unload before the sink is gone (PulseAudio unloads a module on
// its next turn), and a new sink of the same name cannot be made until then.
void waitUntilGone(PulseConnection &connection)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<PulseConnection::Sink> sinks;
        if (connection.sinks(QString(), &sinks) != 0 || !findSink(sinks, QLatin1String(kPrivateSinkName)))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The first failure of a series of requests, or 0.
void keepFirstFailure(int *first, int status)
{
    if (*first == 0)
        *first = status;
}

} // namespace

std::optional<PrivateSinkFailure> routeToPrivateSink(PulseConnection &connection, PrivateSinkRoute *route)
{
    undoPrivateSinkRouting(connection, SinkOwner::endedProcess); // what a crashed run left

    QString previous;
    if (const int status = connection.defaultSink(&previous))
        return PrivateSinkFailure{status, {}};
    std::vector<PulseConnection::Sink> sinks;
    if (const int status = connection.sinks(QString(), &sinks))
        return PrivateSinkFailure{status, {}};
    if (findSink(sinks, QLatin1String(kPrivateSinkName)))
        return PrivateSinkFailure{PA_ERR_EXIST, {}}; // another run's live routing
    if (previous.isEmpty() || !findSink(sinks, previous))
        return PrivateSinkFailure{0, {}};

    uint32_t module = 0;
    if (const int status = connection.loadModule(QStringLiteral("module-null-sink"), moduleArguments(previous), &module))
        return PrivateSinkFailure{status, {}};
    const QString ours = QLatin1String(kPrivateSinkName);
    if (const int status = connection.setDefaultSink(ours))
        return PrivateSinkFailure{status, undoPrivateSinkRouting(connection, SinkOwner::thisProcess)};
    std::vector<PulseConnection::SinkInput> inputs;
    connection.sinkInputs(&inputs);
    int moved = 0;
    for (const PulseConnection::SinkInput &input : inputs)
        if (connection.moveSinkInput(input.index, ours) == 0) // a stream pinned to its sink stays
            ++moved;
    route->previousDefault = previous;
    route->streamsMoved = moved;
    return std::nullopt;
}

QList<int> undoPrivateSinkRouting(PulseConnection &connection, SinkOwner owner)
{
    std::vector<PulseConnection::Sink> sinks;
    if (const int status = connection.sinks(QLatin1String(kPropertyPrefix), &sinks))
        return {status};
    const QString ours = QLatin1String(kPrivateSinkName);
    const PulseConnection::Sink *sink = findSink(sinks, ours);
    if (!sink || !isOwnedBy(*sink, owner))
        return {};

    QList<int> statuses;
    QString current;
    statuses << connection.defaultSink(&current);
    if (current == ours) {
        const QString previous = QUrl::fromPercentEncoding(sink->properties.value(QLatin1String(kPreviousSinkKey)).toLatin1());
        if (previous != ours && findSink(sinks, previous)) {
            statuses << connection.setDefaultSink(previous);
            statuses << connection.defaultSink(&current);
        }
    }
    if (!current.isEmpty() && current != ours) {
        std::vector<PulseConnection::SinkInput> inputs;
        int moves = connection.sinkInputs(&inputs);
        for (const PulseConnection::SinkInput &input : inputs)
            if (input.sink == sink->index)
                keepFirstFailure(&moves, connection.moveSinkInput(input.index, current));
        statuses << moves;
    }
    // Unloading also hands any stream still on the sink to the server's fallback.
    const int unloaded = connection.unloadModule(sink->ownerModule);
    statuses << unloaded;
    if (unloaded == 0)
        waitUntilGone(connection);
    return statuses;
}

QList<int> recoverPrivateSinkRouting()
{
    PulseConnection connection("tw.capture.fix");
    if (connection.connect(QStringLiteral("Tonewick")) != 0)
        return {};
    return undoPrivateSinkRouting(connection, SinkOwner::endedProcess);
}

QString statusListText(const QList<int> &statuses)
{
    QStringList numbers;
    for (const int status : statuses)
        numbers.append(QString::number(status));
    return QLatin1Char('[') + numbers.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace tw
