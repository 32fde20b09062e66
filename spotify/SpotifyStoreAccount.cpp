/*
 * Writes the account's observed fields through assignObserved together with their change signals,
 * and ties the page address to the running sign-in, while readFrom copies the service's answers.
 */
#include "spotify/SpotifyStoreAccount.h"

#include "spotify/SpotifyServicing.h"
#include "spotify/SpotifyStoreField.h"

namespace tw {

void SpotifyStoreAccount::setSigningIn(bool value)
{
    assignObserved(this, signingIn_, value, &SpotifyStoreAccount::signingInChanged);
    if (!value)
        assignObserved(this, signInAddress_, std::optional<QUrl>(), &SpotifyStoreAccount::signInAddressChanged);
}

void SpotifyStoreAccount::setSignInAddress(const QUrl &address)
{
    // An address that arrives after the sign-in has ended is ignored, so none lingers while
    // signingIn_ is false.
    if (signingIn_)
        assignObserved(this, signInAddress_, std::optional<QUrl>(address), &SpotifyStoreAccount::signInAddressChanged);
}

void SpotifyStoreAccount::setSettingsMessage(const std::optional<QString> &value)
{
    assignObserved(this, settingsMessage_, value, &SpotifyStoreAccount::settingsMessageChanged);
}

void SpotifyStoreAccount::readFrom(const SpotifyServicing &service)
{
    assignObserved(this, isSignedIn_, service.isSignedIn(), &SpotifyStoreAccount::isSignedInChanged);
    assignObserved(this, userName_, service.userName(), &SpotifyStoreAccount::userNameChanged);
}

} // namespace tw
