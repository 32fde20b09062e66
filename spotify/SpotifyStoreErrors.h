#pragma once
// How the Spotify store reads a failure: whether it means the sign-in is gone.
#include <QString>

#include <exception>

namespace tw {

// True for SpotifyError's notSignedIn and signInExpired, after which the sign-in is read again.
bool needsSignInCheck(const std::exception_ptr &error);

} // namespace tw
