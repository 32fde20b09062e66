#include "ui/Settings/SpotifySettingsModel.h"

#include "platform/UnicodeText.h"
#include "spotify/SpotifyError.h"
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
    const bool hasClientID = !unicode::trimmedWhiteSpace(store->clientID()).isEmpty();
    state.signInEnabled = !store->signingIn() && hasClientID;
    if (!state.signedIn && !store->signingIn() && !hasClientID)
        state.clientIDHint = SpotifyError::noClientID().errorDescription();
    if (store->signingIn())
        state.signInDescription = QString::fromUtf8(kSignInUnderWayText);
    else
        state.signInDescription = state.clientIDHint.value_or(QString());
    state.showsProgress = store->signingIn();
    // A sign-in whose browser never hands back would otherwise wait out its time-out.
    state.showsCancel = !state.signedIn && state.showsProgress;
    if (state.showsProgress && store->signInAddress())
        state.signInAddress = store->signInAddress()->toString(QUrl::FullyEncoded);
    state.message = store->settingsMessage();
    return state;
}

} // namespace tw
