#include "store/SpotifyServiceFactory.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyWebService.h"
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

std::shared_ptr<SpotifyServicing> makeSpotifyService(const LaunchOptions &launch, ReceiverStore &store)
{
    if (launch.mock || launch.isRunningTests) {
        QPointer<ReceiverStore> weak(&store);
        return std::make_shared<MockSpotifyService>(launch.mock, [weak] { return networkNameOf(weak); });
    }
    return makeWebSpotifyService(QString::fromLatin1(kSpotifyKeychainService),
                                 QString::fromLatin1(kSpotifyKeychainAccount));
}

std::shared_ptr<SpotifyWebService> makeWebSpotifyService(const QString &keychainService,
                                                         const QString &keychainAccount)
{
    return std::make_shared<SpotifyWebService>(keychainService, keychainAccount);
}

} // namespace tw
