#pragma once
// A receiver found on the local network and confirmed through its own device info.

#include <QString>

#include <ostream>

namespace tw {

struct DiscoveredReceiver {
    QString name;     // the description's friendly name, or the host when it has none
    QString model;    // "model_name" of the device info
    QString host;     // host of the description's X_URLBase
    QString deviceID; // "device_id" of the device info; the receiver's identity

    const QString &id() const { return deviceID; }
    bool operator==(const DiscoveredReceiver &) const = default;
};

// For test failure messages.
inline void PrintTo(const DiscoveredReceiver &r, std::ostream *out)
{
    *out << (r.name + QStringLiteral(" · ") + r.model + QStringLiteral(" · ") + r.host
             + QStringLiteral(" · ") + r.deviceID).toStdString();
}

} // namespace tw
