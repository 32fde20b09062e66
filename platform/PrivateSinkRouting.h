#pragma once
// The routing of the desktop's sound into Tonewick's private sink while it is captured: a
// null sink "tonewick_airplay" becomes the default and every playing stream moves to it, so
// the speakers fall silent and the sink's monitor carries everything the desktop plays. The
// previous default sink's name is kept in the sink's own properties, so that the routing can
// be undone even after a crash, by whichever process connects next.

#include "platform/PulseConnection.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

inline constexpr char kPrivateSinkName[] = "tonewick_airplay";
inline constexpr char kPrivateSinkMonitor[] = "tonewick_airplay.monitor";
inline constexpr char kPrivateSinkDescription[] = "Tonewick AirPlay";

struct PrivateSinkRoute {
    QString previousDefault; // the default sink before the routing
    int streamsMoved = 0;
};

// Why the routing could not be made: the server's error code, or no default sink at all.
struct PrivateSinkFailure {
    int code = 0; // 0: there is no default sink to route away from
    QList<int> released; // the statuses of undoing what was made before the failure
};

// Undoes a routing left by an ended process, then loads the private sink, makes it the
// default and moves every playing stream onto it. A routing of another live process is left
// alone: the sink cannot be made then (the server's "entity exists" error). On a failure
// nothing of this routing is left behind.
std::optional<PrivateSinkFailure> routeToPrivateSink(PulseConnection &connection, PrivateSinkRoute *route);

// Whose routing to undo.
enum class SinkOwner { thisProcess, endedProcess };

// Undoes the routing of the owner: the default goes back to the sink it was before (only
// while the private sink is still the default, so a sink the user chose meanwhile stays
// chosen), the streams on the private sink move to whatever the default then is, and the
// sink is unloaded. Returns the status of each request made (empty when there was no such
// routing).
QList<int> undoPrivateSinkRouting(PulseConnection &connection, SinkOwner owner);

// At every launch: connects to the sound server and undoes a routing left by a process that
// ended without undoing it (a crash). Blocks for at most a few seconds; call it off the main thread.
// Returns the statuses of undoPrivateSinkRouting, empty when nothing was left or no sound
// server is running.
QList<int> recoverPrivateSinkRouting();

// Statuses as the logs show them: "[0, 0, 0]".
QString statusListText(const QList<int> &statuses);

} // namespace tw
