#pragma once
// Logging category of the single-instance hand-over: "com.plomet.Tonewick.instance".
#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcInstance)
} // namespace tw
