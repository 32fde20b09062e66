/*
 * Finds out a stored exception's type by throwing it again and catching it, so that other failures
 * count as no sign-in matter.
 */
#include "spotify/SpotifyStoreErrors.h"

#include "spotify/SpotifyError.h"

#include <optional>

namespace tw {

namespace {

std::optional<SpotifyError::Kind> spotifyErrorKind(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined behaviour, so null skips to the empty result.
        if (error)
            std::rethrow_exception(error);
    } catch (const SpotifyError &e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

bool needsSignInCheck(const std::exception_ptr &error)
{
    const auto kind = spotifyErrorKind(error);
    // An empty kind equals neither value and gives false.
    return kind == SpotifyError::Kind::notSignedIn || kind == SpotifyError::Kind::signInExpired;
}

} // namespace tw
