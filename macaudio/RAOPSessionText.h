#pragma once
// The texts of an AirPlay session's set-up: the ANNOUNCE body and the SETUP reply's Transport.

#include <QString>

#include <optional>

namespace tw {

// The session description: uncompressed 16-bit stereo PCM at 44.1 kHz, payload type 96.
QString makeSDP(const QString &sessionID, const QString &localIP, const QString &receiverIP);

struct TransportPorts {
    quint16 serverPort = 0;
    quint16 controlPort = 0;
    std::optional<quint16> timingPort;

    friend bool operator==(const TransportPorts &, const TransportPorts &) = default;
};

// The receiver's latency from RECORD's Audio-Latency header, in frames at 44.1 kHz.
struct ReceiverLatency {
    quint64 frames = 44100;
    bool beyondBound = false; // the header named more than ten seconds

    friend bool operator==(const ReceiverLatency &, const ReceiverLatency &) = default;
};
// Decimal frames above one second and up to ten seconds are taken as they are; anything else
// (missing, unreadable, one second or less, beyond ten seconds) gives one second.
ReceiverLatency receiverLatencyFrames(const std::optional<QString> &header);

// The receiver's ports from a Transport header; none unless it names both a server and a
// control port. A port of 0 counts as not named.
std::optional<TransportPorts> parseTransport(const QString &value);

} // namespace tw
