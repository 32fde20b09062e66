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

// The receiver's ports from a Transport header; none unless it names both a server and a
// control port. A port of 0 counts as not named.
std::optional<TransportPorts> parseTransport(const QString &value);

} // namespace tw
