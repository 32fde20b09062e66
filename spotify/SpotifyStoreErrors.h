#pragma once
// How the Spotify store reads a failure: its user text, and whether it means the sign-in is gone.
#include <QString>

#include <exception>

namespace tw {

// The sentence shown for a failure: a SpotifyError's description, else the error's own text.
QString spotifyUserText(const std::exception_ptr &error);
// True for SpotifyError's notSignedIn and signInExpired, after which the sign-in is read again.
bool needsSignInCheck(const std::exception_ptr &error);

} // namespace tw
