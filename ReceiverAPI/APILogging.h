#pragma once
// The local API's logging category, "com.plomet.Tonewick.api", for the server and the app's
// API controller alike: info and above by default. Never logs a token or a header.

#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcAPIServer)
} // namespace tw
