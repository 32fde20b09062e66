/*
 * Defines one logging category, quiet below warnings unless logging rules change that.
 */
#include "platform/InstanceLogging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcInstance, "com.plomet.Tonewick.instance", QtWarningMsg)
} // namespace tw
