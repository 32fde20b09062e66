/*
 * Decides whether an address is loopback by looking at its bytes; host text is parsed first and
 * then takes the same path.
 */
#include "ReceiverAPI/LoopbackAddress.h"

namespace tw {

bool isLoopbackPeer(const QHostAddress &address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return (address.toIPv4Address() >> 24) == 127;
    case QAbstractSocket::IPv6Protocol: {
        // An address with a zone, such as "::1%eth0", is refused.
        if (!address.scopeId().isEmpty())
            return false;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        bool zeroPrefix = true;
        for (int i = 0; i < 10; ++i)
            zeroPrefix = zeroPrefix && bytes[i] == 0;
        if (!zeroPrefix)
            return false;
        if (bytes[10] == 0xff && bytes[11] == 0xff)
            return bytes[12] == 127;
        // ::1
        for (int i = 10; i < 15; ++i)
            if (bytes[i] != 0)
                return false;
        return bytes[15] == 1;
    }
    default:
        return false;
    }
}

bool isLoopbackPeer(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    // Accepts address literals; no name lookup takes place.
    if (!address.setAddress(host))
        return false;
    return isLoopbackPeer(address);
}

} // namespace tw
