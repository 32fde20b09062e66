#pragma once
// What the Spotify section of the settings shows and which of its controls work, derived from
// the store on every draw.
#include <QString>

#include <optional>

namespace tw {

class SpotifyStore;

// Said while the sign-in waits for a page that no browser opened, above the page's address.
inline constexpr auto kBrowserDidNotOpenText =
    "The browser did not open. To sign in, open this address in your browser:";
// What the disabled "Sign In" tells a screen reader while a sign-in runs.
inline constexpr auto kSignInUnderWayText = "A sign-in is under way.";

struct SpotifySettingsState {
    bool shown = false;           // no store: no section at all
    bool signedIn = false;        // "Signed in as" and "Sign Out" instead of "Sign In"
    bool clientIDEnabled = false;
    QString signedInAs;           // the user's name, or "—"
    bool signInEnabled = false;
    // Why "Sign In" is disabled for want of a client id (the sentence a sign-in without one
    // ends with), shown under the row; none otherwise.
    std::optional<QString> clientIDHint;
    // What a screen reader hears beside "Sign In": why it is disabled; empty while it works.
    QString signInDescription;
    bool showsProgress = false;   // while a sign-in runs
    bool showsCancel = false;     // "Cancel" beside the progress, ending the sign-in
    // While a sign-in waits for a page the browser did not open: the page's address, to copy.
    std::optional<QString> signInAddress;
    std::optional<QString> message;
};

SpotifySettingsState spotifySettingsState(const SpotifyStore *store);

} // namespace tw
