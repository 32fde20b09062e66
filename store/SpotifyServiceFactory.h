#pragma once
// The Spotify service that start-up hands to the Spotify store: the fixture service for mock
// launches and test runs, else the Web API service over the stored sign-in.
#include "spotify/KeychainSpotifyTokenStore.h"
#include "spotify/SpotifyHTTP.h"
#include "spotify/SpotifyOrigins.h"
#include "spotify/SpotifyServicing.h"
#include "spotify/SpotifyWebAuthenticating.h"
#include "store/LaunchOptions.h"

#include <memory>

namespace tw {

class ReceiverStore;
class SpotifyWebService;

// What the web service is built over; the defaults are the application's own.
struct WebSpotifyServiceSetup {
    QString keychainService = QString::fromLatin1(kSpotifyKeychainService);
    QString keychainAccount = QString::fromLatin1(kSpotifyKeychainAccount);
    SpotifyOrigins origins;
    // None: a new SystemSpotifyWebAuth (the browser).
    std::shared_ptr<SpotifyWebAuthenticating> webAuth;
    // None: a new network session, shared by the sign-in and the Web API client.
    std::shared_ptr<SpotifyHTTP> http;
};

// The application's setup: Spotify's own origins, or a loopback stand-in's from the
// environment, whose sign-in is then kept under the keychain account "tokens-test".
WebSpotifyServiceSetup applicationSpotifySetup(std::shared_ptr<SpotifyWebAuthenticating> webAuth);

// Mock or test run: a MockSpotifyService, signed in exactly in a mock launch, whose receiver
// name is the store's network name (none once the store is gone). Otherwise the web service
// of applicationSpotifySetup with this web authenticator.
std::shared_ptr<SpotifyServicing> makeSpotifyService(const LaunchOptions &launch, ReceiverStore &store,
                                                     std::shared_ptr<SpotifyWebAuthenticating> webAuth = nullptr);

// The token store, the sign-in holding what the store gives, the API client and the web
// service over them. It cannot fail.
std::shared_ptr<SpotifyWebService> makeWebSpotifyService(WebSpotifyServiceSetup setup = {});

} // namespace tw
