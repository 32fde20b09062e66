#pragma once
// Logging categories, named "com.plomet.Tonewick.<area>"; quiet below warnings by default.

#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcTask)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
} // namespace tw
