#include "platform/Logging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcTask, "com.plomet.Tonewick.task", QtWarningMsg)
} // namespace tw
