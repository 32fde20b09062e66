#pragma once
// Readable GoogleTest output for the Mac-audio values and Qt's text types.

#include "macaudio/RAOPEndpoint.h"
#include "tests/support/QtPrinters.h"

#include <ostream>

namespace tw {

inline void PrintTo(const RAOPEndpoint &endpoint, std::ostream *os)
{
    *os << endpoint.host.toStdString() << ':' << endpoint.port << " (" << endpoint.serviceName.toStdString() << ')';
}

} // namespace tw
