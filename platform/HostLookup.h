#pragma once
// IPv4 name resolution through the system's resolver.

#include <QString>

#include <optional>

namespace tw {

// The host unchanged when it is dotted IPv4 text, else the first IPv4 address that the
// system's resolver gives for the name, as dotted text; none when there is none. Blocks while
// the resolver works: call it off the main thread.
std::optional<QString> lookUpIPv4(const QString &host);

} // namespace tw
