/*
 * Defines the log category for the Spotify code; debug and info messages stay off unless logging
 * rules enable them.
 */
#include "spotify/SpotifyLogging.h"

namespace tw {
Q_LOGGING_CATEGORY(lcSpotify, "com.plomet.Tonewick.spotify", QtWarningMsg)
} // namespace tw
