#pragma once
// The keys of the user's settings file and their defaults, every area's together. Each key is a
// top-level name in Tonewick.conf (TonewickMock.conf in mock launches).

#include <QtGlobal>

namespace tw {

// ---- The receiver and the windows (AppSettings) ----

inline constexpr auto kFrontPanelDisplayKey = "frontPanelDisplay";
inline constexpr bool kDefaultFrontPanelDisplay = false;

// The receiver's address, "host" or "host:port"; empty (absent) until one is chosen.
inline constexpr auto kReceiverHostKey = "receiverHost";
// The device id of the chosen receiver; absent until one is chosen.
inline constexpr auto kReceiverDeviceIDKey = "receiverDeviceID";

// The user's maximum volume in dB, and its value when none (or no usable number) is set.
inline constexpr auto kMaxVolumeDBKey = "maxVolumeDB";
inline constexpr double kDefaultMaxVolumeDB = -20.0;

// The Spotify client id of the user's own application registered with Spotify. Its default is
// the build's TONEWICK_SPOTIFY_CLIENT_ID (CMake cache), empty unless a packager sets one.
inline constexpr auto kSpotifyClientIDKey = "spotifyClientID";
inline constexpr auto kBuiltInSpotifyClientID = TONEWICK_SPOTIFY_CLIENT_ID;

// ---- The local API (APIController; always in the standard file, also in mock launches) ----

inline constexpr auto kAPIEnabledKey = "apiEnabled";
inline constexpr bool kDefaultAPIEnabled = false;

inline constexpr auto kAPIPortKey = "apiPort";
inline constexpr qint64 kDefaultAPIPort = 8765;

inline constexpr auto kAPILocalhostOnlyKey = "apiLocalhostOnly";
inline constexpr bool kDefaultAPILocalhostOnly = true;

// Mock launches: the token the in-memory token store starts with.
inline constexpr auto kAPIMockTokenKey = "apiMockToken";

} // namespace tw
