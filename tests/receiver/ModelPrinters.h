/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, so each one has to stand
 * in the namespace of the type it prints. Moved elsewhere, an overload would be passed over
 * without an error and failures would fall back to GoogleTest's default output.
 */
#pragma once
// Readable GoogleTest output for the receiver's values.

#include "receiver/FriendlyNames.h"
#include "receiver/SignalInfo.h"
#include "receiver/SignalStripValues.h"
#include "receiver/YXCCommand.h"
#include "receiver/YXCEncoder.h"

#include <QString>

#include <ostream>

namespace tw {

inline void PrintTo(const YXCCommand &command, std::ostream *os)
{
    *os << command.path().toStdString();
    for (const auto &[name, value] : command.queryItems())
        *os << ' ' << name.toStdString() << '=' << value.toStdString();
}

inline void PrintTo(const SignalInfo &info, std::ostream *os)
{
    *os << YXCEncoder::encode(info).toStdString();
}

namespace FriendlyNames {
inline void PrintTo(const Entry &entry, std::ostream *os)
{
    *os << entry.id.toStdString() << ':' << entry.name.toStdString();
}
} // namespace FriendlyNames

} // namespace tw
