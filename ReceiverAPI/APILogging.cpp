/*
 * Holds the category's definition; sources that log need just the declaration.
 */
#include "ReceiverAPI/APILogging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcAPIServer, "com.plomet.Tonewick.api", QtInfoMsg)
} // namespace tw
