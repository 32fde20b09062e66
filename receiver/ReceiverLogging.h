#pragma once
// Logging categories of the receiver protocol ("com.plomet.Tonewick.receiver", ".discovery").

#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcReceiver)
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
} // namespace tw
