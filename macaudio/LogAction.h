#pragma once
// LogAction: the one-line log callback that the AirPlay sender, the resolver, the capture and
// the live back end take at construction. Safe to call from any thread.

#include <QString>

#include <functional>

namespace tw {

using LogAction = std::function<void(const QString &)>;

} // namespace tw
