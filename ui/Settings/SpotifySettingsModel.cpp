#include "ui/Settings/SpotifySettingsModel.h"

#include "platform/UnicodeText.h"
#include "spotify/SpotifyStore.h"

namespace tw {

SpotifySettingsState spotifySettingsState(const SpotifyStore *store)
{
    SpotifySettingsState state;
    if (!store)
        return state;
    state.shown = true;
    state.signedIn = store->isSignedIn();
    state.clientIDEnabled = !state.signedIn;
    state.signedInAs = store->userName().value_or(QStringLiteral("—"));
    // Spaces and tabs around the id do not count; a line break does (the service refuses it).
    state.signInEnabled = !store->signingIn() && !unicode::trimmedWhiteSpace(store->clientID()).isEmpty();
    state.showsProgress = store->signingIn();
    // A sign-in whose browser never hands back would otherwise wait out its time-out.
    state.showsCancel = !state.signedIn && state.showsProgress;
    state.message = store->settingsMessage();
    return state;
}

} // namespace tw
