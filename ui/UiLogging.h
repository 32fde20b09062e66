#pragma once
// Logging category of the windows and views: "com.plomet.Tonewick.ui".
#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcUi)
} // namespace tw
