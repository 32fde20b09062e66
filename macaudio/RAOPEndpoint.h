#pragma once
// RAOPEndpoint: where a receiver's AirPlay (RAOP) service listens.

#include <QString>

namespace tw {

struct RAOPEndpoint {
    QString host;        // the receiver's IPv4 address, dotted
    quint16 port = 0;    // TCP port of its RTSP service
    QString serviceName; // the AirPlay service the address was found under

    friend bool operator==(const RAOPEndpoint &, const RAOPEndpoint &) = default;
};

} // namespace tw
