#include "platform/PrivateSinkRouting.h"

#include "platform/SoundRoutingFile.h"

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
// "index:sink:own,index:sink:own" (own: 1 when the sink was the stream's own, else 0; a record
// without it came from a version that took every stream away from the default for its own)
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
    for (const QString &entry : property(kStreamsKey).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        bool ok = false;
        const uint32_t number = fields.value(0).toUInt(&ok);
        if (!ok || fields.size() < 2)
            continue;
        const QString from = decoded(fields[1]);
        const bool own = fields.size() > 2 ? fields[2] == QLatin1String("1") : from != record.previousDefault;
        record.streams.push_back({number, from, own});
    }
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

bool isUnpinned(const QString &device)
{
    return device.isEmpty() || device == QLatin1String(kPrivateSinkName);
}

// The stream memory's entries by name: the sink each names.
QHash<QString, QString> memoryDevices(PulseConnection &connection, int *status)
{
    std::vector<PulseConnection::MemoryEntry> entries;
    *status = connection.streamMemory(&entries);
    if (*status == PA_ERR_NOEXTENSION)
        *status = 0; // a server without stream memory: nothing of it to look at
    QHash<QString, QString> devices;
    for (const PulseConnection::MemoryEntry &entry : entries)
        devices.insert(entry.name, entry.device);
    return devices;
}

bool sameRouting(const RoutingRecord &a, const RoutingRecord &b)
{
    return a.owner == b.owner && a.serial == b.serial;
}

// Undoes a routing whose private sink the server no longer has (it restarted, and stream
// indices mean nothing any more), by name, from the record kept in our file: the default goes
// back to the sink it was before, and each stream memory entry that the routing left naming no
// sink (or the private sink) names its own again, with the streams of its application playing
// there as a fresh start of the server would place them. An entry that names another sink by
// now was chosen since, and stays.
PrivateSinkUndo restoreByName(PulseConnection &connection, const std::vector<PulseConnection::Sink> &sinks,
                              const RoutingRecord &record)
{
    const QString ours = QLatin1String(kPrivateSinkName);
    PrivateSinkUndo undo;
    QString current;
    undo.statuses << connection.defaultSink(&current);
    if (undo.statuses.last() == 0 && current != record.previousDefault && current != ours
        && record.previousDefault != ours && findSink(sinks, record.previousDefault))
        undo.statuses << connection.setDefaultSink(record.previousDefault);

    int read = 0;
    const QHash<QString, QString> now = memoryDevices(connection, &read);
    undo.statuses << read;
    std::vector<RoutingRecord::Remembered> restored;
    for (const RoutingRecord::Remembered &before : record.memory) {
        const auto entry = now.constFind(before.name);
        if (entry != now.constEnd() && isUnpinned(*entry) && *entry != before.device)
            restored.push_back(before);
    }
    if (!restored.empty()) {
        undo.statuses << restoreStreamMemory(connection, restored);
        std::vector<PulseConnection::SinkInput> inputs;
        int moves = connection.sinkInputs(&inputs);
        for (const PulseConnection::SinkInput &input : inputs) {
            const auto entry = std::find_if(restored.begin(), restored.end(),
                                            [&input](const auto &r) { return r.name == input.memoryName; });
            if (entry == restored.end() || entry->device.isEmpty())
                continue;
            const PulseConnection::Sink *home = findSink(sinks, entry->device);
            const PulseConnection::Sink *on = findSink(sinks, input.sink);
            if (home && home->index != input.sink && !(on && on->name == ours))
                keepFirstFailure(&moves, connection.moveSinkInput(input.index, entry->device));
        }
        undo.statuses << moves;
    }
    undo.complete = std::all_of(undo.statuses.begin(), undo.statuses.end(), [](int status) { return status == 0; });
    return undo;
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
        record.streams, [](const auto &s) { return QString::number(s.index); },
        [](const auto &s) { return encoded(s.sink) + (s.ownSink ? QStringLiteral(":1") : QStringLiteral(":0")); });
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
        return PrivateSinkFailure{first != 0 ? first : PA_ERR_EXIST, {}, {}};
    }

    QString previous;
    if (const int status = connection.defaultSink(&previous))
        return PrivateSinkFailure{status, {}, {}};
    std::vector<PulseConnection::Sink> sinks;
    if (const int status = connection.sinks(QString(), &sinks))
        return PrivateSinkFailure{status, {}, {}};
    if (findSink(sinks, QLatin1String(kPrivateSinkName)))
        return PrivateSinkFailure{PA_ERR_EXIST, {}, {}}; // another run's live routing
    const QString server = connection.serverIdentity();
    if (const auto kept = server.isEmpty() ? std::nullopt : readSoundRoutingFile(server);
        kept && !isOwnedBy(*kept, SinkOwner::leftover, 0))
        return PrivateSinkFailure{PA_ERR_EXIST, {}, {}}; // another run's, whose server restarted: it undoes it
    if (previous.isEmpty() || !findSink(sinks, previous))
        return PrivateSinkFailure{0, {}, {}};
    std::vector<PulseConnection::SinkInput> inputs;
    if (const int status = connection.sinkInputs(&inputs))
        return PrivateSinkFailure{status, {}, {}};
    std::vector<PulseConnection::MemoryEntry> memory;
    connection.streamMemory(&memory); // a server without stream memory has nothing to keep

    static std::atomic<quint64> serials{0};
    RoutingRecord record{previous, RoutingOwner::thisProcess(), ++serials, {}, {}};
    plan->serial = record.serial;
    plan->previousDefault = previous;
    plan->streams.clear();
    for (const PulseConnection::SinkInput &input : inputs) {
        const PulseConnection::Sink *from = findSink(sinks, input.sink);
        const QString fromName = from ? from->name : QString();
        const auto entry = std::find_if(memory.begin(), memory.end(),
                                        [&input](const auto &e) { return e.name == input.memoryName; });
        const bool own = fromName != previous || (entry != memory.end() && entry->device == fromName);
        record.streams.push_back({input.index, fromName, own});
        plan->streams.push_back(input.index);
        const bool known = std::any_of(record.memory.begin(), record.memory.end(),
                                       [&input](const auto &r) { return r.name == input.memoryName; });
        if (entry != memory.end() && !known)
            record.memory.push_back({entry->name, entry->device});
    }
    // The record is on disk before anything changes: the server's memory of what changes next
    // outlives the server, and so must what undoes it. Without it, nothing changes.
    if (server.isEmpty())
        return PrivateSinkFailure{0, {}, soundRoutingFolder() + QStringLiteral(": the sound server does not say which it is")};
    if (const std::optional<QString> problem = writeSoundRoutingFile(server, record))
        return PrivateSinkFailure{0, {}, *problem};
    uint32_t module = 0;
    if (const int status = connection.loadModule(QStringLiteral("module-null-sink"), privateSinkArguments(record), &module)) {
        removeSoundRoutingFile(server);
        return PrivateSinkFailure{status, {}, {}};
    }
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

namespace {

// Undoes the routing that the private sink carries (see undoPrivateSinkRouting).
PrivateSinkUndo undoOnSink(PulseConnection &connection, const std::vector<PulseConnection::Sink> &sinks,
                           const PulseConnection::Sink &sink, const RoutingRecord &record)
{
    const QString ours = QLatin1String(kPrivateSinkName);
    const uint32_t sinkIndex = sink.index;
    const uint32_t module = sink.ownerModule;

    // Where a stream on the private sink goes back to: the sink it came from when that was its
    // own, unless that sink is gone; else (it followed the default, and follows it still) fallback.
    const auto homeOf = [&](uint32_t index, const QString &fallback) {
        const auto stream = std::find_if(record.streams.begin(), record.streams.end(),
                                         [index](const auto &s) { return s.index == index; });
        if (stream == record.streams.end() || !stream->ownSink || stream->sink == ours || !findSink(sinks, stream->sink))
            return fallback;
        return stream->sink;
    };
    // Whether a stream whose own sink is the default one now (the user made it the default
    // meanwhile) plays there: it followed the default there, and would follow it away again.
    const auto followedToItsOwnSink = [&](const QString &current) {
        const PulseConnection::Sink *sinkNow = findSink(sinks, current);
        std::vector<PulseConnection::SinkInput> inputs;
        if (!sinkNow || connection.sinkInputs(&inputs) != 0)
            return false;
        return std::any_of(inputs.begin(), inputs.end(), [&](const PulseConnection::SinkInput &input) {
            return input.sink == sinkNow->index && homeOf(input.index, QString()) == current;
        });
    };
    QList<int> statuses;
    int moves = 0;
    const auto moveStreams = [&](const QString &fallback, bool onlyThoseWithAHome) {
        std::vector<PulseConnection::SinkInput> inputs;
        keepFirstFailure(&moves, connection.sinkInputs(&inputs));
        // On the private sink every stream follows the default, so when the user makes another
        // sink the default meanwhile, the server takes them all there, a stream with a sink of
        // its own too. Such a stream goes home as well, unless its entry in the stream memory
        // names a sink by now (then it was put there on purpose).
        const PulseConnection::Sink *followed = fallback.isEmpty() ? nullptr : findSink(sinks, fallback);
        int read = 0;
        const QHash<QString, QString> memory = followed ? memoryDevices(connection, &read) : QHash<QString, QString>();
        for (const PulseConnection::SinkInput &input : inputs) {
            const QString home = homeOf(input.index, fallback);
            const bool onOurs = input.sink == sinkIndex;
            const bool followedAway = followed && input.sink == followed->index && home != fallback
                                      && isUnpinned(memory.value(input.memoryName));
            if ((onOurs || followedAway) && !home.isEmpty() && (!onlyThoseWithAHome || home != fallback))
                keepFirstFailure(&moves, connection.moveSinkInput(input.index, home));
        }
    };

    QString current;
    statuses << connection.defaultSink(&current);
    QString nextDefault = record.previousDefault;
    // The server takes a stream moved onto the sink that is the default at that moment for one
    // that follows the default: a stream gets its own sink back only while another sink is the
    // default. When the user made a stream's own sink the default meanwhile, the private sink
    // is the default once more for the moment it takes to send the streams home, and then the
    // user's choice again.
    if (!current.isEmpty() && current != ours && followedToItsOwnSink(current)) {
        statuses << connection.setDefaultSink(ours);
        if (statuses.last() == 0) {
            nextDefault = current;
            current = ours;
        }
    }
    if (current == ours) {
        // While the private sink is the default, a stream moved elsewhere is remembered on that
        // sink, as it was before; the default's own streams move with the default.
        moveStreams(QString(), true);
        if (nextDefault != ours && findSink(sinks, nextDefault)) {
            statuses << connection.setDefaultSink(nextDefault);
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

} // namespace

PrivateSinkUndo undoPrivateSinkRouting(PulseConnection &connection, SinkOwner owner, quint64 serial)
{
    std::vector<PulseConnection::Sink> sinks;
    if (const int status = connection.sinks(QLatin1String(kPropertyPrefix), &sinks))
        return {{status}, false};
    const PulseConnection::Sink *sink = findSink(sinks, QLatin1String(kPrivateSinkName));
    const std::optional<RoutingRecord> onSink = sink ? std::optional(recordOf(*sink)) : std::nullopt;
    const QString server = connection.serverIdentity();
    const std::optional<RoutingRecord> kept = server.isEmpty() ? std::nullopt : readSoundRoutingFile(server);

    PrivateSinkUndo undo;
    const bool sinkIsOwned = onSink && isOwnedBy(*onSink, owner, serial);
    if (sinkIsOwned)
        undo = undoOnSink(connection, sinks, *sink, *onSink);
    if (!kept || !isOwnedBy(*kept, owner, serial))
        return undo;
    // A file that cannot be removed is harmless: what it would restore is in place by now,
    // and an entry is only ever given back its sink while it names none.
    if (onSink && sameRouting(*onSink, *kept)) {
        // The sink carried the same record, and has undone it.
        if (sinkIsOwned && undo.complete)
            removeSoundRoutingFile(server);
        return undo;
    }
    // The file's routing lost its sink with the server that had it.
    const PrivateSinkUndo byName = restoreByName(connection, sinks, *kept);
    undo.statuses << byName.statuses;
    if (byName.complete)
        removeSoundRoutingFile(server);
    else
        undo.complete = false;
    return undo;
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
