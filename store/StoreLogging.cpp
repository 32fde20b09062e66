/*
 * Defines the three categories; severities below the one given are off by default.
 */
#include "store/StoreLogging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcLoading, "com.plomet.Tonewick.Loading", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "com.plomet.Tonewick.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMacAudio, "com.plomet.Tonewick.MacAudio", QtInfoMsg)
} // namespace tw
