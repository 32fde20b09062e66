#pragma once
// RAOPStats: the counters of one AirPlay session, as a snapshot.

#include <QtGlobal>

#include <optional>

namespace tw {

struct RAOPStats {
    qint64 packetsSent = 0;        // audio packets handed to the socket, whatever the result
    qint64 retransmitted = 0;      // stored packets sent again on request
    qint64 resendRequests = 0;     // well-formed resend requests received
    qint64 timingRequests = 0;     // timing requests answered
    qint64 syncsSent = 0;          // sync packets built
    qint64 silentFramesPadded = 0; // silence added after a short read of the source
    qint64 catchUpSkips = 0;       // jumps of the audio timeline to the present
    quint64 latencyFrames = 0;     // the receiver's latency, filled in by the snapshot
    std::optional<double> lastTimingRequestAge; // seconds, filled in by the snapshot

    friend bool operator==(const RAOPStats &, const RAOPStats &) = default;
};

} // namespace tw
