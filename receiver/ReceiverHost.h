#pragma once
// The receiver's address setting: a host name or IP address, optionally followed by ":port"
// (the receiver client accepts either).

#include <QString>

namespace tw {

// The host part of the setting, without blanks around it and without any ":port"; empty when
// the setting names no host.
QString receiverHostName(const QString &setting);

} // namespace tw
