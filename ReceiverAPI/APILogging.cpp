#include "ReceiverAPI/APILogging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcAPIServer, "com.plomet.Tonewick.api", QtWarningMsg)
} // namespace tw
