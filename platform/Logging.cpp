/*
 * Defines the task and settings logging categories, quiet below warnings by default.
 */
#include "platform/Logging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcTask, "com.plomet.Tonewick.task", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "com.plomet.Tonewick.settings", QtWarningMsg)
} // namespace tw
