#pragma once
// The Spotify service's log category. Never a token, a code, a verifier or a callback's query.
#include <QLoggingCategory>

namespace tw {
Q_DECLARE_LOGGING_CATEGORY(lcSpotify)
} // namespace tw
