#pragma once
// Limits of the API server's connections.

#include <chrono>

namespace tw {

// Largest single read from a connection.
inline constexpr qsizetype kMaxReadBytes = 65536;
// Open connections per listener. A caller beyond them takes the place of the one that has waited
// longest for its request to arrive; while every open connection has a complete request,
// further callers wait in the listen backlog until one closes.
inline constexpr int kMaxOpenConnections = 256;
// Callers accepted at most before the waiting connections get to read.
inline constexpr int kAcceptBatch = 16;
// Connections the kernel holds for us while we are at the cap.
inline constexpr int kListenBacklog = 1024;
// A reply that the peer does not take within this time is given up.
inline constexpr std::chrono::milliseconds kReplyWriteTimeout{10000};
// After a reply, how long the peer may go on sending (discarded) before the connection closes,
// so that a caller still sending its body reads the reply instead of a reset.
inline constexpr std::chrono::milliseconds kDrainTimeout{2000};
// Bytes discarded at most while draining or while the router works.
inline constexpr qsizetype kMaxDrainBytes = 64 * 1024 * 1024;
// How soon accepting is tried again after the process ran out of descriptors or buffers.
inline constexpr std::chrono::milliseconds kAcceptRetryInterval{200};

} // namespace tw
