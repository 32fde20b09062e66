#pragma once
// The API server's logging category, "com.plomet.Tonewick.api". Never logs a token or a header.

#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcAPIServer)
} // namespace tw
