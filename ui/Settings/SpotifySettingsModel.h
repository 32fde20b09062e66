#pragma once
// What the Spotify section of the settings shows and which of its controls work, derived from
// the store on every draw.
#include <QString>

#include <optional>

namespace tw {

class SpotifyStore;

struct SpotifySettingsState {
    bool shown = false;           // no store: no section at all
    bool signedIn = false;        // "Signed in as" and "Sign Out" instead of "Sign In"
    bool clientIDEnabled = false;
    QString signedInAs;           // the user's name, or "—"
    bool signInEnabled = false;
    bool showsProgress = false;   // while a sign-in runs
    bool showsCancel = false;     // "Cancel" beside the progress, ending the sign-in
    std::optional<QString> message;
};

SpotifySettingsState spotifySettingsState(const SpotifyStore *store);

} // namespace tw
