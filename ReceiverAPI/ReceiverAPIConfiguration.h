#pragma once
// ReceiverAPIConfiguration: the local API server's settings, read by the server, its
// connections, the router and the volume rate limiter.

#include <cstdint>

namespace tw {

// A closed range of dB values (both bounds allowed).
struct DbRange {
    double lowerBound = 0;
    double upperBound = 0;

    bool contains(double value) const { return value >= lowerBound && value <= upperBound; }
    bool operator==(const DbRange &) const = default;
};

struct ReceiverAPIConfiguration {
    std::uint16_t port = 8765;               // TCP port to listen on (0: any free port)
    bool localhostOnly = true;                // bind to 127.0.0.1 and refuse non-loopback peers
    int volumeChangesPerWindow = 5;           // volume changes per zone in one window
    double volumeRateWindowSeconds = 1.0;     // length of the rate-limit window
    double minimumVolumeDb = -80.5;           // lowest volume the API accepts
    DbRange toneRangeDb{-6, 6};               // allowed bass and treble
    DbRange subwooferRangeDb{-6, 6};          // allowed subwoofer trim
    double dbStep = 0.5;                      // grid that dB values must lie on
    int maxBodyBytes = 65536;                 // largest request body accepted
    double requestTimeoutSeconds = 10.0;      // time from accept to a complete request

    bool operator==(const ReceiverAPIConfiguration &) const = default;
};

} // namespace tw
