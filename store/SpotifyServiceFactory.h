#pragma once
// The Spotify service that start-up hands to the Spotify store: the fixture service for mock
// launches and test runs, else the Web API service over the stored sign-in.
#include "spotify/SpotifyServicing.h"
#include "store/LaunchOptions.h"

#include <memory>

namespace tw {

class ReceiverStore;
class SpotifyWebService;

inline constexpr auto kSpotifyKeychainService = "com.plomet.Tonewick.spotify";
inline constexpr auto kSpotifyKeychainAccount = "tokens";

// Mock or test run: a MockSpotifyService, signed in exactly in a mock launch, whose receiver
// name is the store's network name (none once the store is gone). Otherwise the web service.
std::shared_ptr<SpotifyServicing> makeSpotifyService(const LaunchOptions &launch, ReceiverStore &store);

std::shared_ptr<SpotifyWebService> makeWebSpotifyService(const QString &keychainService,
                                                         const QString &keychainAccount);

} // namespace tw
