/*
 * Defines the logging category that the header only declares.
 */
#include "ui/UiLogging.h"

namespace tw {
// Debug and info output stays off unless logging rules enable it.
Q_LOGGING_CATEGORY(lcUi, "com.plomet.Tonewick.ui", QtWarningMsg)
} // namespace tw
