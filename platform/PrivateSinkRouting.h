#pragma once
// The routing of the desktop's sound into Tonewick's private sink while it is captured: a
// null sink "tonewick_airplay" becomes the default and every playing stream moves to it, so
// the speakers fall silent and the sink's monitor carries everything the desktop plays. What
// is needed to undo it (the previous default sink, the sink each stream came from, what the
// server's stream memory held for those streams, and the process that made it) is kept in the
// sink's own properties, so that the routing can be undone even after a crash, by whichever
// process connects next; and in a file of ours (SoundRoutingFile.h), so that it can be undone
// after the server restarted too.

#include "platform/PulseConnection.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

inline constexpr char kPrivateSinkName[] = "tonewick_airplay";
inline constexpr char kPrivateSinkMonitor[] = "tonewick_airplay.monitor";
inline constexpr char kPrivateSinkDescription[] = "Tonewick AirPlay";

// A process as a routing names its maker: the id and the moment it started (clock ticks since
// boot), since an id alone may belong to another process by now.
struct RoutingOwner {
    qint64 pid = 0;
    quint64 startTime = 0; // 0: not known
    static RoutingOwner thisProcess();
    // Whether this very process still runs.
    bool isAlive() const;
    friend bool operator==(const RoutingOwner &, const RoutingOwner &) = default;
};

// Everything the private sink carries about its routing.
struct RoutingRecord {
    struct Stream {
        uint32_t index = 0;
        QString sink; // the sink it played on before
        // The sink was its own, kept when the default changes (the server moves only the
        // streams that follow the default); false: it followed the default. A stream on another
        // sink than the default always has it as its own; one on the default, when the stream
        // memory's entry of its application names that sink.
        bool ownSink = false;
    };
    struct Remembered {
        QString name; // the stream memory's entry
        QString device; // the sink it named then; empty: none
    };
    QString previousDefault;
    RoutingOwner owner;
    quint64 serial = 0; // tells the owner's routings apart
    std::vector<Stream> streams;
    std::vector<Remembered> memory;
};

// The arguments of module-null-sink that make the private sink with this record.
QString privateSinkArguments(const RoutingRecord &record);

// What a routing about to be made will move.
struct PrivateSinkPlan {
    quint64 serial = 0; // the routing's, for undoPrivateSinkRouting
    QString previousDefault;
    std::vector<uint32_t> streams;
};

struct PrivateSinkRoute {
    QString previousDefault; // the default sink before the routing
    int streamsMoved = 0;
};

// Why the routing could not be made: the server's error code, no default sink at all, or no
// record of ours to undo it by.
struct PrivateSinkFailure {
    int code = 0; // 0: there is no default sink to route away from (or see recordProblem)
    QList<int> released; // the statuses of undoing what was made before the failure
    // Why the record could not be written to our file: the path and the reason. Nothing was
    // changed then, since a restart of the server would leave the change in place for good.
    QString recordProblem;
};

// Undoes a routing left behind by this process or by one that has ended, then keeps the record
// of the desktop's streams as they are now in our file and loads the private sink with it (no
// sink when the file cannot be written: see PrivateSinkFailure::recordProblem). A
// routing of another live process is left alone: the sink cannot be made then (the server's
// "entity exists" error).
std::optional<PrivateSinkFailure> makePrivateSink(PulseConnection &connection, PrivateSinkPlan *plan);

// Makes the private sink the default and moves the planned streams onto it. Returns 0 or the
// error of making it the default (a stream that cannot move stays where it is).
int routeDesktopToPrivateSink(PulseConnection &connection, const PrivateSinkPlan &plan, PrivateSinkRoute *route);

// Whose routing to undo: this process's own (with a serial: only that one), or a leftover
// (this process's or one of a process that has ended).
enum class SinkOwner { thisProcess, leftover };

struct PrivateSinkUndo {
    QList<int> statuses; // of each request made; empty when there was no such routing
    bool complete = true; // false: the routing may still be in place
};

// Undoes the routing of the owner: each stream with a sink of its own goes back to that sink
// while another sink is the default, so that it keeps it as its own (also when it followed a
// default the user chose meanwhile, and when the user made its own sink the default); the
// default goes back to the sink it was before (only while the private sink is still the
// default, so a sink the user chose meanwhile stays chosen) and the streams that followed the
// default follow it there; the stream memory's entries get back the sinks they named; the sink is unloaded and
// our file of the routing removed. When the server no longer has the sink (it restarted), the
// routing is undone by name from our file. Incomplete: the routing, or the file's, may still be
// in place.
PrivateSinkUndo undoPrivateSinkRouting(PulseConnection &connection, SinkOwner owner, quint64 serial = 0);

// At every launch: connects to the sound server and undoes a routing left by a process that
// ended without undoing it (a crash), on the private sink or, when the server restarted since,
// in our file. Blocks for at most a few seconds; call it off the main thread.
// Returns the statuses of undoPrivateSinkRouting, empty when nothing was left or no sound
// server is running.
QList<int> recoverPrivateSinkRouting();

// Statuses as the logs show them: "[0, 0, 0]".
QString statusListText(const QList<int> &statuses);

} // namespace tw
