#pragma once
// CaptureLevels: a snapshot of a capture's counters.

#include <QtGlobal>

#include <optional>

namespace tw {

struct CaptureLevels {
    quint64 framesCaptured = 0; // stereo frames written into the ring since the last start
    quint64 framesDropped = 0;  // discarded: ring full, or a backlog trimmed by the reader
    qint64 underruns = 0;       // reads that delivered fewer frames than asked for
    std::optional<double> secondsSinceSignal; // since sound above the threshold; none yet
    double sampleRate = 0;      // the capture's sample rate; 0 until the first start

    friend bool operator==(const CaptureLevels &, const CaptureLevels &) = default;
};

} // namespace tw
