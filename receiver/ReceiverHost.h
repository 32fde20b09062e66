#pragma once
// The receiver's address setting: a host name or IP address, optionally followed by ":port"
// (the receiver client accepts either).

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tw {

// The host part of the setting, without blanks around it and without any ":port"; empty when
// the setting names no host.
QString receiverHostName(const QString &setting);

// Where a setting leads: the IPv4 address its host stands for, and its port (80, the
// receiver's, when none is written).
struct ReceiverEndpoint {
    QString address;
    int port = 80;
    bool operator==(const ReceiverEndpoint &) const = default;
};

// The endpoint of a setting; none when it names no host or its name has no IPv4 address.
// A name is looked up on a look-up thread (platform/HostLookup), within the system resolver's
// own time limits; the caller resumes on its own thread.
QCoro::Task<std::optional<ReceiverEndpoint>> receiverEndpoint(QString setting);

// Whether two settings lead to the same receiver address, however each is written
// ("avr.local", "192.168.1.20:80", "192.168.1.20"): the same text, or the same endpoint.
// Names are looked up as receiverEndpoint does. A name without an address leads nowhere
// known: false.
QCoro::Task<bool> leadToSameAddress(QString first, QString second);

} // namespace tw
