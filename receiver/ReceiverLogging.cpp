/*
 * Defines both categories; debug and info output stays off by default.
 */
#include "receiver/ReceiverLogging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcReceiver, "com.plomet.Tonewick.receiver", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "com.plomet.Tonewick.discovery", QtWarningMsg)
} // namespace tw
