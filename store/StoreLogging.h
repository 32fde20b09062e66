#pragma once
// Logging categories of the receiver store: "com.plomet.Tonewick.Loading" for failed loads
// (always shown), ".store" for the life cycle, ".MacAudio" for the forwarder's log lines.

#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcLoading)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcMacAudio)
} // namespace tw
