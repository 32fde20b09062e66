#include "platform/PrivateSinkRouting.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <pulse/def.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace tw {
namespace {

// The sink's own properties. Names are percent-encoded, so that no sink or entry name can
// break out of the module's argument text or out of the lists below.
constexpr char kPropertyPrefix[] = "tonewick.";
constexpr char kPreviousSinkKey[] = "tonewick.previous_sink";
constexpr char kOwnerKey[] = "tonewick.owner_pid";
constexpr char kOwnerStartKey[] = "tonewick.owner_start";
constexpr char kSerialKey[] = "tonewick.routing";
// "index:sink,index:sink"
constexpr char kStreamsKey[] = "tonewick.streams";
// "entry:device,entry:device" (an empty device: the entry named none)
constexpr char kMemoryKey[] = "tonewick.memory";

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// The start time of a process in clock ticks since boot (the 22nd field of its stat file), 0
// when it cannot be read.
quint64 processStartTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.read(4096);
    // The command name in parentheses may hold anything, spaces and parentheses included.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    constexpr int kStartTimeField = 22 - 3; // counted from the state, the 3rd field
    return fields.size() > kStartTimeField ? fields[kStartTimeField].toULongLong() : 0;
}

// Pairs "a:b" joined with commas, each half percent-encoded.
template <typename Item, typename First, typename Second>
QString pairList(const std::vector<Item> &items, First first, Second second)
{
    QStringList pairs;
    for (const Item &item : items)
        pairs.append(first(item) + QLatin1Char(':') + second(item));
    return pairs.join(QLatin1Char(','));
}

template <typename Make>
void forEachPair(const QString &text, Make make)
{
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon > 0)
            make(pair.left(colon), decoded(pair.mid(colon + 1)));
    }
}

RoutingRecord recordOf(const PulseConnection::Sink &sink)
{
    const auto property = [&sink](const char *key) { return sink.properties.value(QLatin1String(key)); };
    RoutingRecord record;
    record.previousDefault = decoded(property(kPreviousSinkKey));
    record.owner.pid = property(kOwnerKey).toLongLong();
    record.owner.startTime = property(kOwnerStartKey).toULongLong();
    record.serial = property(kSerialKey).toULongLong();
    forEachPair(property(kStreamsKey), [&record](const QString &index, const QString &from) {
        bool ok = false;
        const uint32_t number = index.toUInt(&ok);
        if (ok)
            record.streams.push_back({number, from});
    });
    forEachPair(property(kMemoryKey), [&record](const QString &name, const QString &device) {
        record.memory.push_back({decoded(name), device});
    });
    return record;
}

bool isOwnedBy(const RoutingRecord &record, SinkOwner owner, quint64 serial)
{
    if (record.owner == RoutingOwner::thisProcess())
        return owner == SinkOwner::leftover || serial == 0 || serial == record.serial;
    if (owner == SinkOwner::thisProcess)
        return false;
    return record.owner.pid <= 0 || !record.owner.isAlive(); // an unreadable owner cannot be a live run of ours
}

const PulseConnection::Sink *findSink(const std::vector<PulseConnection::Sink> &sinks, const QString &name)
{
    const auto found = std::find_if(sinks.begin(), sinks.end(), [&name](const auto &sink) { return sink.name == name; });
    return found == sinks.end() ? nullptr : &*found;
}

const PulseConnection::Sink *findSink(const std::vector<PulseConnection::Sink> &sinks, uint32_t index)
{
    const auto found = std::find_if(sinks.begin(), sinks.end(), [index](const auto &sink) { return sink.index == index; });
    return found == sinks.end() ? nullptr : &*found;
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

// Moving a stream makes the server remember its new sink for the stream's application; the
// entries get back the sinks they named before the routing.
int restoreStreamMemory(PulseConnection &connection, const std::vector<RoutingRecord::Remembered> &remembered)
{
    std::vector<PulseConnection::MemoryEntry> entries;
    if (const int status = connection.streamMemory(&entries))
        return status;
    std::vector<PulseConnection::MemoryEntry> changed;
    for (PulseConnection::MemoryEntry &entry : entries) {
        const auto before = std::find_if(remembered.begin(), remembered.end(),
                                         [&entry](const auto &r) { return r.name == entry.name; });
        if (before != remembered.end() && before->device != entry.device) {
            entry.device = before->device;
            changed.push_back(std::move(entry));
        }
    }
    return changed.empty() ? 0 : connection.writeStreamMemory(changed);
}

} // namespace

RoutingOwner RoutingOwner::thisProcess()
{
    static const RoutingOwner self{::getpid(), processStartTime(::getpid())};
    return self;
}

bool RoutingOwner::isAlive() const
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // Another process may have the id by now: it started at another moment.
    const quint64 started = processStartTime(pid);
    return startTime == 0 || started == 0 || started == startTime;
}

QString privateSinkArguments(const RoutingRecord &record)
{
    const QString streams = pairList(
        record.streams, [](const auto &s) { return QString::number(s.index); }, [](const auto &s) { return encoded(s.sink); });
    const QString memory = pairList(
        record.memory, [](const auto &m) { return encoded(m.name); }, [](const auto &m) { return encoded(m.device); });
    QString properties = QStringLiteral("device.description=\"%1\"").arg(QLatin1String(kPrivateSinkDescription));
    const auto add = [&properties](const char *key, const QString &value) {
        properties += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(key), value);
    };
    add(kPreviousSinkKey, encoded(record.previousDefault));
    add(kOwnerKey, QString::number(record.owner.pid));
    add(kOwnerStartKey, QString::number(record.owner.startTime));
    add(kSerialKey, QString::number(record.serial));
    add(kStreamsKey, streams);
    add(kMemoryKey, memory);
    return QStringLiteral("sink_name=%1 format=s16le rate=44100 channels=2 sink_properties='%2'")
        .arg(QLatin1String(kPrivateSinkName), properties);
}

std::optional<PrivateSinkFailure> makePrivateSink(PulseConnection &connection, PrivateSinkPlan *plan)
{
    const PrivateSinkUndo leftover = undoPrivateSinkRouting(connection, SinkOwner::leftover);
    if (!leftover.complete) {
        int first = 0;
        for (const int status : leftover.statuses)
            keepFirstFailure(&first, status);
        return PrivateSinkFailure{first != 0 ? first : PA_ERR_EXIST, {}};
    }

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
    std::vector<PulseConnection::SinkInput> inputs;
    if (const int status = connection.sinkInputs(&inputs))
        return PrivateSinkFailure{status, {}};
    std::vector<PulseConnection::MemoryEntry> memory;
    connection.streamMemory(&memory); // a server without stream memory has nothing to keep

    static std::atomic<quint64> serials{0};
    RoutingRecord record{previous, RoutingOwner::thisProcess(), ++serials, {}, {}};
    plan->serial = record.serial;
    plan->previousDefault = previous;
    plan->streams.clear();
    for (const PulseConnection::SinkInput &input : inputs) {
        const PulseConnection::Sink *from = findSink(sinks, input.sink);
        record.streams.push_back({input.index, from ? from->name : QString()});
        plan->streams.push_back(input.index);
        const auto entry = std::find_if(memory.begin(), memory.end(),
                                        [&input](const auto &e) { return e.name == input.memoryName; });
        const bool known = std::any_of(record.memory.begin(), record.memory.end(),
                                       [&input](const auto &r) { return r.name == input.memoryName; });
        if (entry != memory.end() && !known)
            record.memory.push_back({entry->name, entry->device});
    }
    uint32_t module = 0;
    if (const int status = connection.loadModule(QStringLiteral("module-null-sink"), privateSinkArguments(record), &module))
        return PrivateSinkFailure{status, {}};
    return std::nullopt;
}

int routeDesktopToPrivateSink(PulseConnection &connection, const PrivateSinkPlan &plan, PrivateSinkRoute *route)
{
    const QString ours = QLatin1String(kPrivateSinkName);
    if (const int status = connection.setDefaultSink(ours))
        return status;
    int moved = 0;
    for (const uint32_t index : plan.streams)
        if (connection.moveSinkInput(index, ours) == 0) // a stream pinned to its sink stays
            ++moved;
    route->previousDefault = plan.previousDefault;
    route->streamsMoved = moved;
    return 0;
}

PrivateSinkUndo undoPrivateSinkRouting(PulseConnection &connection, SinkOwner owner, quint64 serial)
{
    std::vector<PulseConnection::Sink> sinks;
    if (const int status = connection.sinks(QLatin1String(kPropertyPrefix), &sinks))
        return {{status}, false};
    const QString ours = QLatin1String(kPrivateSinkName);
    const PulseConnection::Sink *sink = findSink(sinks, ours);
    if (!sink)
        return {};
    const RoutingRecord record = recordOf(*sink);
    if (!isOwnedBy(record, owner, serial))
        return {};
    const uint32_t sinkIndex = sink->index;
    const uint32_t module = sink->ownerModule;

    // Where a stream on the private sink goes back to: the sink it came from, unless it came
    // from the default (then it followed the default, and follows it still) or that sink is gone.
    const auto homeOf = [&](uint32_t index, const QString &fallback) {
        const auto stream = std::find_if(record.streams.begin(), record.streams.end(),
                                         [index](const auto &s) { return s.index == index; });
        if (stream == record.streams.end() || stream->sink == record.previousDefault || stream->sink == ours
            || !findSink(sinks, stream->sink))
            return fallback;
        return stream->sink;
    };
    QList<int> statuses;
    int moves = 0;
    const auto moveStreams = [&](const QString &fallback, bool onlyThoseWithAHome) {
        std::vector<PulseConnection::SinkInput> inputs;
        keepFirstFailure(&moves, connection.sinkInputs(&inputs));
        for (const PulseConnection::SinkInput &input : inputs) {
            const QString home = homeOf(input.index, fallback);
            if (input.sink == sinkIndex && !home.isEmpty() && (!onlyThoseWithAHome || home != fallback))
                keepFirstFailure(&moves, connection.moveSinkInput(input.index, home));
        }
    };

    QString current;
    statuses << connection.defaultSink(&current);
    if (current == ours) {
        // While the private sink is the default, a stream moved elsewhere is remembered on that
        // sink, as it was before; the default's own streams move with the default.
        moveStreams(QString(), true);
        if (record.previousDefault != ours && findSink(sinks, record.previousDefault)) {
            statuses << connection.setDefaultSink(record.previousDefault);
            statuses << connection.defaultSink(&current);
        }
    }
    if (!current.isEmpty() && current != ours)
        moveStreams(current, false);
    statuses << moves;
    if (!record.memory.empty())
        statuses << restoreStreamMemory(connection, record.memory);
    // Unloading also hands any stream still on the sink to the server's fallback.
    const int unloaded = connection.unloadModule(module);
    statuses << unloaded;
    if (unloaded == 0)
        waitUntilGone(connection);
    return {statuses, unloaded == 0};
}

QList<int> recoverPrivateSinkRouting()
{
    PulseConnection connection("tw.capture.fix");
    if (connection.connect(QStringLiteral("Tonewick")) != 0)
        return {};
    return undoPrivateSinkRouting(connection, SinkOwner::leftover).statuses;
}

QString statusListText(const QList<int> &statuses)
{
    QStringList numbers;
    for (const int status : statuses)
        numbers.append(QString::number(status));
    return QLatin1Char('[') + numbers.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace tw
