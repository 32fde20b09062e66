/*
 * Picks the Spotify service for a launch and wires it together. For the web service, the
 * environment first settles the origins and the keychain account, and the finished setup is then
 * turned into a chain of shared objects: token store, sign-in, API client, service. Parts the
 * setup leaves empty are created on the way.
 */
#include "store/SpotifyServiceFactory.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyWebService.h"
#include "spotify/SystemSpotifyWebAuth.h"
#include "store/ReceiverStore.h"

#include <QPointer>

namespace tw {
namespace {
// Holds the store weakly: the service may outlive it.
std::optional<QString> networkNameOf(const QPointer<ReceiverStore> &store)
{
    if (!store)
        return std::nullopt;
    return store->networkName();
}
} // namespace

WebSpotifyServiceSetup applicationSpotifySetup(std::shared_ptr<SpotifyWebAuthenticating> webAuth)
{
    WebSpotifyServiceSetup setup;
    setup.origins = spotifyOriginsFromEnvironment();
    if (setup.origins.isStandIn())
        setup.keychainAccount = QString::fromLatin1(kSpotifyStandInKeychainAccount);
    setup.webAuth = std::move(webAuth);
    return setup;
}

std::shared_ptr<SpotifyServicing> makeSpotifyService(const LaunchOptions &launch, ReceiverStore &store,
                                                     std::shared_ptr<SpotifyWebAuthenticating> webAuth)
{
    if (launch.mock || launch.isRunningTests) {
        // The callback holds this weak pointer, not the reference, which would dangle once the
        // store is destroyed.
        QPointer<ReceiverStore> weak(&store);
        return std::make_shared<MockSpotifyService>(launch.mock, [weak] { return networkNameOf(weak); });
    }
    return makeWebSpotifyService(applicationSpotifySetup(std::move(webAuth)));
}

std::shared_ptr<SpotifyWebService> makeWebSpotifyService(WebSpotifyServiceSetup setup)
{
    auto store = std::make_shared<KeychainSpotifyTokenStore>(setup.keychainService, setup.keychainAccount);
    std::shared_ptr<SpotifyWebAuthenticating> webAuth =
        setup.webAuth ? setup.webAuth : std::make_shared<SystemSpotifyWebAuth>();
    std::shared_ptr<SpotifyHTTP> http = setup.http ? setup.http : std::make_shared<SpotifyNetworkSession>();
    // The client and the service below both get this same object, so they work from one sign-in.
    auto auth = std::make_shared<SpotifyAuth>(http, store, webAuth, SpotifyClock::now, randomString, setup.origins.accounts);
    auto client = std::make_shared<SpotifyAPIClient>(http, auth, spotifyTaskSleep, setup.origins.api);
    return std::make_shared<SpotifyWebService>(auth, client);
}

} // namespace tw
